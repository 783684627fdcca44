#include "app/main_window.h"

#include "app/categories.h"
#include "app/commands.h"
#include "app/layout.h"
#include "platform/toolkit/backend.h"
#include "platform/text/convert.h"

#include <cmath>
#include <iostream>
#include <utility>

namespace tmall::app {

using toolkit::Rgb;

namespace {
const toolkit::Color kFrameBack = Rgb(255, 224, 192);
// The smallest normal window, in twips.
constexpr float kMinimumWidth = 4444, kMinimumHeight = 2222;
const toolkit::Color kColouredButton = Rgb(255, 255, 192);
}  // namespace

TestOCX_new::TestOCX_new(MainWindowDeps deps)
    : deps_(std::move(deps)),
      form_(std::make_unique<toolkit::Form>("TestOCX_new", deps_.backend)),
      urlTemplates_(deps_.settings) {
  if (!deps_.files.skinFallback.empty()) skins_.SetFallback(deps_.files.skin, deps_.files.skinFallback);
  BuildControls();
  form_->Load = [this] { Form_Load(); };
  form_->Resize = [this] { Form_Resize(); };
}

TestOCX_new::~TestOCX_new() = default;

void TestOCX_new::BuildControls() {
  toolkit::Form& f = *form_;
  f.SetDecorated(false);
  f.SetBackColor(Rgb(236, 233, 216));
  f.SetCaption(kProductTitle);
  f.SetIcon(deps_.icon);
  // First placed centred on the screen, and inside its work area (shrunk on a small screen).
  const auto screen = deps_.backend.ScreenBounds();
  const float w = 15360, h = 9780;
  const TwipsRect centred{(screen.width * f.TwipsPerPixelX() - w) / 2, (screen.height * f.TwipsPerPixelY() - h) / 2, w, h};
  const TwipsRect placed = f.OnScreen(centred);
  f.Move(placed.left, placed.top, placed.width, placed.height);

  // The browser first, so its engine's processes start while everything else is built. No
  // visible control overlaps it, so it may stand first among them.
  WebBrowser1 = &f.Add<toolkit::BrowserHost>("WebBrowser1");
  WebBrowser1->Move(120, 1440, 0, 0);
  WebBrowser1->StatusTextChange = [this](const std::string& text) { WebBrowser1_StatusTextChange(text); };
  WebBrowser1->HomeRequest = [this] { Image2_Click(); };  // Alt+Home, as the home face
  // A configuration that has already answered (or failed) opens slot 0 now; otherwise the
  // engine starts on an empty page while the download goes on.
  const std::string configuration = UrlTemplates::ConfigurationUrl(deps_.settings);
  if (!deps_.fetch || (deps_.fetchDone && deps_.fetchDone(configuration, 2)))
    (void)ApplyConfiguration();  // no wait here, so nothing can end the program meanwhile
  else
    WebBrowser1->PreStart();

  // The chrome, its saved settings read before the window loads.
  JSCAPTION1 = &f.Add<controls::JSCAPTION>("JSCAPTION1", skins_, canResize_);
  bag::PropertyBag captionSettings;
  captionSettings.WriteProperty("Font", Font{"宋体", 9, 400, 0, 134});
  captionSettings.WriteProperty("BackColor", static_cast<std::int32_t>(Rgb(90, 126, 220)));
  JSCAPTION1->Create(&captionSettings);
  JSCAPTION1->Move(0, 0, w, 405);
  JSCAPTION1->SetAlign(toolkit::kAlignTop);
  f.WindowMenuRequest = [this] { JSCAPTION1->ShowWindowMenu(); };  // Alt+Space
  const auto strip = [&](const char* name, std::int32_t type, int align) {
    auto& s = f.Add<controls::JSBORDER>(name, skins_, canResize_);
    bag::PropertyBag settings;
    settings.WriteProperty("BORDERTYPE", type);
    s.Create(&settings);
    s.Move(0, 0, 105, 105);
    s.SetAlign(align);
    return &s;
  };
  JSBORDER1 = strip("JSBORDER1", controls::kBorderLeft, toolkit::kAlignLeft);
  JSBORDER2 = strip("JSBORDER2", controls::kBorderRight, toolkit::kAlignRight);
  JSBORDER3 = strip("JSBORDER3", controls::kBorderBottom, toolkit::kAlignBottom);

  Frame1 = &f.Add<toolkit::Frame>("Frame1");
  Frame1->Move(120, 480, 15135, 855);
  Frame1->SetBackColor(kFrameBack);

  Picture2 = &Frame1->Add<toolkit::PictureBox>("Picture2");
  Picture2->Move(120, 240, 2415, 495);
  Picture2->SetPicture(deps_.toolbarPicture);
  // Click areas over the toolbar faces, 480 twips apart and 495 wide.
  const auto area = [&](const char* name, int index, void (TestOCX_new::*handler)()) {
    auto& a = Picture2->Add<toolkit::ImageArea>(name);
    a.Move(480.0f * index, 0, 495, 495);
    a.Click = [this, handler] { (this->*handler)(); };
    return &a;
  };
  Image7 = area("Image7", 0, &TestOCX_new::Image7_Click);
  Image6 = area("Image6", 1, &TestOCX_new::Image6_Click);
  Image3 = area("Image3", 2, &TestOCX_new::Image3_Click);
  Image4 = area("Image4", 3, &TestOCX_new::Image4_Click);
  Image2 = area("Image2", 4, &TestOCX_new::Image2_Click);

  Frame3 = &Frame1->Add<toolkit::Frame>("Frame3");
  Frame3->Move(2640, 120, 6615, 735);
  Frame3->SetCaption("商城商品搜索");
  Frame3->SetBackColor(kFrameBack);
  Combo1 = &Frame3->Add<toolkit::ComboBox>("Combo1");
  Combo1->Move(120, 240, 1935, 300);
  Combo1->SetText("全部");
  Text2 = &Frame3->Add<toolkit::TextBox>("Text2");
  Text2->Move(2160, 240, 2415, 375);
  Text2->SetText(std::string(kProductHint));
  Text2->Click = [this] { Text2_Click(); };
  Command5 = &Frame3->Add<toolkit::CommandButton>("Command5");
  Command5->Move(4680, 240, 735, 375);
  Command5->SetCaption("搜 索");
  Command5->Click = [this] { Command5_Click(); };
  Command7 = &Frame3->Add<toolkit::CommandButton>("Command7");
  Command7->Move(5520, 240, 975, 375);
  Command7->SetCaption("TOP店铺");
  Command7->SetBackColor(kColouredButton);
  Command7->Click = [this] { Command7_Click(); };

  Frame2 = &Frame1->Add<toolkit::Frame>("Frame2");
  Frame2->Move(9360, 120, 5655, 735);
  Frame2->SetCaption("品牌搜索");
  Frame2->SetBackColor(kFrameBack);
  Combo4 = &Frame2->Add<toolkit::ComboBox>("Combo4");
  Combo4->Move(120, 240, 855, 300);
  Combo4->AddItem(std::string(kBrandSelector));
  Combo4->AddItem("店铺");
  Combo4->SetText(std::string(kBrandSelector));
  Text1 = &Frame2->Add<toolkit::TextBox>("Text1");
  Text1->Move(1080, 240, 2175, 390);
  Text1->SetText(std::string(kBrandHint));
  Text1->Click = [this] { Text1_Click(); };
  Command2 = &Frame2->Add<toolkit::CommandButton>("Command2");
  Command2->Move(3360, 240, 615, 375);
  Command2->SetCaption("搜 索");
  Command2->Click = [this] { Command2_Click(); };
  Command6 = &Frame2->Add<toolkit::CommandButton>("Command6");
  Command6->Move(4080, 240, 1335, 375);
  Command6->SetCaption("商城品牌大全");
  Command6->SetBackColor(kColouredButton);
  Command6->Click = [this] { Command6_Click(); };

  Text3 = &f.Add<toolkit::TextBox>("Text3");
  Text3->Move(120, 0, 0, 270);
  Text3->SetBackColor(Rgb(224, 224, 224));

  Command3 = &f.Add<toolkit::CommandButton>("Command3");
  Command3->Move(7440, 7800, 1935, 615);
  Command3->SetCaption("得到商城栏目");
  Command3->SetVisible(false);
  Command3->Click = [this] { Command3_Click(); };
}

// What does not depend on the URL templates runs while the configuration downloads (the browser
// engine started when it was made): the window shows as it will stay. The first page is slot 0
// of the templates the configuration gave (or of the fallback set), asked for once they are known.
void TestOCX_new::Form_Load() {
  // The chrome loads and draws its skin first.
  const std::string& skin = deps_.files.skin;
  JSCAPTION1->SetPath(skin);
  JSBORDER1->SetPath(skin);
  JSBORDER2->SetPath(skin);
  JSBORDER3->SetPath(skin);
  form_->SetWindowState(toolkit::kMaximized);
  Form_Resize();
  LoadCategories();
  form_->Show();
  if (!templatesKnown_ && !ApplyConfiguration()) return;  // closed meanwhile: nothing more to open
  // Commands given during the download, in the order they came.
  for (auto& command : std::exchange(waitingCommands_, {})) command();
}

// Remote configuration; window events run while it downloads.
bool TestOCX_new::ApplyConfiguration() {
  const std::string page = deps_.fetch ? deps_.fetch(UrlTemplates::ConfigurationUrl(deps_.settings), 2) : "";
  if (deps_.backend.Ending()) return false;
  (void)urlTemplates_.ApplyConfiguration(page);  // an invalid page brings the fallback set, which serves
  templatesKnown_ = true;
  Navigate(0);
  return true;
}

void TestOCX_new::Form_Resize() {
  // Each line reads the window's size anew: an assignment may resize it.
  WebBrowser1->SetWidth(ComputeLayout(form_->Width(), form_->Height()).browserWidth);
  WebBrowser1->SetHeight(ComputeLayout(form_->Width(), form_->Height()).browserHeight);
  Text3->SetWidth(ComputeLayout(form_->Width(), form_->Height()).statusWidth);
  Text3->SetTop(ComputeLayout(form_->Width(), form_->Height()).statusTop);

  // The strips show unless the window is maximised, by the bar or by the window manager.
  JSCAPTION1->FollowWindowState();
  const bool strips = JSCAPTION1->Style2() != 1;
  JSBORDER1->SetVisible(strips);
  JSBORDER2->SetVisible(strips);
  JSBORDER3->SetVisible(strips);
  ApplyWindowRegion();
  if (JSCAPTION1->Style2() == 2) {
    // Each correction resizes the window again, which runs all of this anew.
    if (form_->Width() <= kMinimumWidth) form_->SetWidth(kMinimumWidth);
    if (form_->Height() <= kMinimumHeight) form_->SetHeight(kMinimumHeight);
  }
}

// The normal window's shape: its top corners cut, so the caption bar's rounded ends show. A
// maximised or minimised window is a plain rectangle. The sizing loop learns the minimum size, in
// whole pixels that come back as at least the minimum in twips.
void TestOCX_new::ApplyWindowRegion() {
  if (JSCAPTION1->Style2() != 2) {
    form_->SetRegion(std::nullopt);
    form_->SetMinimumSize({});
    return;
  }
  const float tx = form_->TwipsPerPixelX(), ty = form_->TwipsPerPixelY();
  const auto px = [](float twips, float perPixel) { return static_cast<int>(text::RoundHalfEven(twips / perPixel)); };
  const int w = px(form_->Width(), tx), h = px(form_->Height(), ty);
  form_->SetRegion(std::vector<PixelPoint>{
      {0, h}, {0, 3}, {3, 0}, {px(form_->Width() - 45, tx), 0}, {w, 4}, {w, h}, {0, h}});
  form_->SetMinimumSize({static_cast<int>(std::ceil(kMinimumWidth / tx)), static_cast<int>(std::ceil(kMinimumHeight / ty))});
}

void TestOCX_new::WebBrowser1_StatusTextChange(const std::string& text) { Text3->SetText(text); }

void TestOCX_new::Navigate(int slot) { WebBrowser1->Navigate(urlTemplates_[slot]); }

// A command given before the templates are known waits for them, and then finds the fields as
// they are by then.
void TestOCX_new::WhenTemplatesKnown(std::function<void()> command) {
  if (templatesKnown_)
    command();
  else
    waitingCommands_.push_back(std::move(command));
}

void TestOCX_new::Command7_Click() {
  WhenTemplatesKnown([this] { Navigate(1); });
}
void TestOCX_new::Command6_Click() {
  WhenTemplatesKnown([this] { Navigate(2); });
}
void TestOCX_new::Image2_Click() {
  WhenTemplatesKnown([this] { Navigate(0); });
}
void TestOCX_new::Image7_Click() {
  WhenTemplatesKnown([this] { (void)WebBrowser1->GoBack(); });  // no history: nothing happens
}
void TestOCX_new::Image6_Click() {
  WhenTemplatesKnown([this] { (void)WebBrowser1->GoForward(); });  // likewise
}
void TestOCX_new::Image3_Click() {
  WhenTemplatesKnown([this] { WebBrowser1->Stop(); });
}
void TestOCX_new::Image4_Click() {
  WhenTemplatesKnown([this] { WebBrowser1->Refresh(); });
}
void TestOCX_new::Text2_Click() { Text2->SetText(""); }
void TestOCX_new::Text1_Click() { Text1->SetText(""); }

void TestOCX_new::Command5_Click() {
  WhenTemplatesKnown([this] {
    const SearchCommand c = ProductSearchCommand(Text2->Text(), Combo1->ListIndex(), categoryCodes_,
                                                 urlTemplates_[0], urlTemplates_[3]);
    if (c.clearHint) Text2->SetText("");
    WebBrowser1->Navigate(c.url);
  });
}

void TestOCX_new::Command2_Click() {
  WhenTemplatesKnown([this] {
    const SearchCommand c = BrandSearchCommand(Text1->Text(), Combo4->Text(), urlTemplates_[4], urlTemplates_[5]);
    if (c.clearHint) Text1->SetText("");
    WebBrowser1->Navigate(c.url);
  });
}

// Rebuilds cat.txt from the maker's category page, where the list was read from (or, when that
// folder cannot be written, as the user's own copy); the list shown now stays until the next start.
void TestOCX_new::Command3_Click() {
  const std::string page = deps_.fetch ? deps_.fetch(CategoryPageUrl(deps_.settings.makerHost), 1) : "";
  std::string error;
  const HarvestResult result = HarvestToFile(page, deps_.files.catWrite, &error);
  std::string message = HarvestMessage(result);
  if (!error.empty()) message += "\n" + error;
  deps_.backend.MessageBox(message, kProductTitle);
}

void TestOCX_new::LoadCategories() {
  CategoryList list = LoadCategoryFile(deps_.files.cat, std::cerr);
  Combo1->SetItems(std::move(list.names));
  categoryCodes_ = std::move(list.codes);
}

}  // namespace tmall::app
