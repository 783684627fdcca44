#include "app/main_window.h"

#include "app/categories.h"
#include "app/commands.h"
#include "app/layout.h"
#include "platform/toolkit/backend.h"
#include "platform/text/convert.h"
#include "platform/text/strings.h"

#include <cmath>
#include <initializer_list>
#include <iostream>
#include <utility>

namespace tmall::app {

using toolkit::Rgb;

namespace {
const toolkit::Color kFrameBack = Rgb(255, 224, 192);
// The smallest normal window, in twips.
constexpr float kMinimumWidth = 4444, kMinimumHeight = 2222;
constexpr float kBrowserLeft = 120, kBrowserTop = 1440;
const toolkit::Color kColouredButton = Rgb(255, 255, 192);
}  // namespace

MainWindow::MainWindow(MainWindowDeps deps)
    : deps_(std::move(deps)),
      form_(std::make_unique<toolkit::Form>("TestOCX_new", deps_.backend)),
      urlTemplates_(deps_.settings) {
  if (!deps_.files.skinFallback.empty()) skins_.SetFallback(deps_.files.skin, deps_.files.skinFallback);
  BuildControls();
  form_->Load = [this] { OnLoad(); };
  form_->Resize = [this] { OnResize(); };
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildControls() {
  toolkit::Form& f = *form_;
  f.SetDecorated(false);
  f.SetBackColor(Rgb(236, 233, 216));
  f.SetCaption(kProductTitle);
  f.SetIcon(deps_.icon);
  f.SetSmallIcon(deps_.smallIcon);
  // First placed centred on the screen, and inside its work area (shrunk on a small screen).
  const auto screen = deps_.backend.ScreenBounds();
  const float w = 15360, h = 9780;
  const TwipsRect centred{(screen.width * f.TwipsPerPixelX() - w) / 2, (screen.height * f.TwipsPerPixelY() - h) / 2, w, h};
  const TwipsRect placed = f.OnScreen(centred);
  f.Move(placed.left, placed.top, placed.width, placed.height);

  // The browser first, so its engine's processes start while everything else is built. No
  // visible control overlaps it, so it may stand first among them.
  browser = &f.Add<toolkit::BrowserHost>("WebBrowser1");
  browser->SetTabIndex(1);  // the page after the toolbar's controls
  browser->Move(kBrowserLeft, kBrowserTop, 0, 0);
  browser->StatusTextChange = [this](const std::string& text) { OnStatusTextChange(text); };
  browser->HomeRequest = [this] { OnHome(); };  // Alt+Home, as the home face
  // A configuration that has already answered (or failed) opens slot 0 now; otherwise the
  // engine starts on an empty page while the download goes on.
  const std::string configuration = UrlTemplates::ConfigurationUrl(deps_.settings);
  if (!deps_.fetch || (deps_.fetchDone && deps_.fetchDone(configuration, net::FetchWait::Short)))
    (void)ApplyConfiguration();  // no wait here, so nothing can end the program meanwhile
  else
    browser->PreStart();

  // The chrome, its saved settings read before the window loads.
  captionBar = &f.Add<controls::CaptionBar>("JSCAPTION1", skins_, canResize_);
  bag::PropertyBag captionSettings;
  captionSettings.WriteProperty("Font", Font{"宋体", 9, 400, 0, 134});
  captionSettings.WriteProperty("BackColor", static_cast<std::int32_t>(Rgb(90, 126, 220)));
  captionBar->Create(&captionSettings);
  captionBar->Move(0, 0, w, 405);
  captionBar->SetAlign(toolkit::kAlignTop);
  f.WindowMenuRequest = [this] { captionBar->ShowWindowMenu(); };  // Alt+Space
  f.EntryFocusRequest = [this] { productSearchField->SetFocus(); };  // Ctrl+L, F6
  const auto strip = [&](const char* name, std::int32_t type, int align) {
    auto& s = f.Add<controls::BorderStrip>(name, skins_, canResize_);
    bag::PropertyBag settings;
    settings.WriteProperty("BORDERTYPE", type);
    s.Create(&settings);
    s.Move(0, 0, 105, 105);
    s.SetAlign(align);
    return &s;
  };
  leftStrip = strip("JSBORDER1", controls::kBorderLeft, toolkit::kAlignLeft);
  rightStrip = strip("JSBORDER2", controls::kBorderRight, toolkit::kAlignRight);
  bottomStrip = strip("JSBORDER3", controls::kBorderBottom, toolkit::kAlignBottom);

  toolbarFrame = &f.Add<toolkit::Frame>("Frame1");
  toolbarFrame->Move(120, 480, 15135, 855);
  toolbarFrame->SetBackColor(kFrameBack);

  toolbarPicture = &toolbarFrame->Add<toolkit::PictureBox>("Picture2");
  toolbarPicture->Move(120, 240, 2415, 495);
  toolbarPicture->SetPicture(deps_.toolbarPicture, deps_.toolbarPictureTwice);
  // Click areas over the toolbar faces, 480 twips apart and 495 wide.
  const auto area = [&](const char* name, int index, void (MainWindow::*handler)()) {
    auto& a = toolbarPicture->Add<toolkit::ImageArea>(name);
    a.Move(480.0f * index, 0, 495, 495);
    constexpr const char* kFaceNames[] = {"后退", "前进", "停止", "刷新", "主页"};
    a.SetAccessibleName(kFaceNames[index]);
    a.SetToolTipText(kFaceNames[index]);
    a.Click = [this, handler] { (this->*handler)(); };
    return &a;
  };
  backButton = area("Image7", 0, &MainWindow::OnBack);
  forwardButton = area("Image6", 1, &MainWindow::OnForward);
  stopButton = area("Image3", 2, &MainWindow::OnStop);
  refreshButton = area("Image4", 3, &MainWindow::OnRefresh);
  homeButton = area("Image2", 4, &MainWindow::OnHome);

  productSearchFrame = &toolbarFrame->Add<toolkit::Frame>("Frame3");
  productSearchFrame->Move(2640, 120, 6615, 735);
  productSearchFrame->SetCaption("商城商品搜索");
  productSearchFrame->SetBackColor(kFrameBack);
  categoryList = &productSearchFrame->Add<toolkit::ComboBox>("Combo1");
  categoryList->SetAccessibleName("商品类目");
  categoryList->Move(120, 240, 1935, 300);
  categoryList->SetText("全部");
  productSearchField = &productSearchFrame->Add<toolkit::TextBox>("Text2");
  productSearchField->Move(2160, 240, 2415, 375);
  productSearchField->SetAccessibleName("商品名称");
  productSearchField->SetText(std::string(kProductHint));
  productSearchField->Click = [this] { OnProductFieldClick(); };
  productSearchField->Enter = [this] { OnProductSearch(); };  // as its 搜 索 button
  productSearchButton = &productSearchFrame->Add<toolkit::CommandButton>("Command5");
  productSearchButton->Move(4680, 240, 735, 375);
  productSearchButton->SetCaption("搜 索");
  productSearchButton->Click = [this] { OnProductSearch(); };
  topShopsButton = &productSearchFrame->Add<toolkit::CommandButton>("Command7");
  topShopsButton->Move(5520, 240, 975, 375);
  topShopsButton->SetCaption("TOP店铺");
  topShopsButton->SetBackColor(kColouredButton);
  topShopsButton->Click = [this] { OnTopShops(); };

  brandSearchFrame = &toolbarFrame->Add<toolkit::Frame>("Frame2");
  brandSearchFrame->Move(9360, 120, 5655, 735);
  brandSearchFrame->SetCaption("品牌搜索");
  brandSearchFrame->SetBackColor(kFrameBack);
  brandKindList = &brandSearchFrame->Add<toolkit::ComboBox>("Combo4");
  brandKindList->SetAccessibleName("品牌或店铺");
  brandKindList->Move(120, 240, 855, 300);
  brandKindList->AddItem(std::string(kBrandSelector));
  brandKindList->AddItem("店铺");
  brandKindList->SetText(std::string(kBrandSelector));
  brandSearchField = &brandSearchFrame->Add<toolkit::TextBox>("Text1");
  brandSearchField->Move(1080, 240, 2175, 390);
  brandSearchField->SetAccessibleName("品牌或店铺");
  brandSearchField->SetText(std::string(kBrandHint));
  brandSearchField->Click = [this] { OnBrandFieldClick(); };
  brandSearchField->Enter = [this] { OnBrandSearch(); };  // as its 搜 索 button
  brandSearchButton = &brandSearchFrame->Add<toolkit::CommandButton>("Command2");
  brandSearchButton->Move(3360, 240, 615, 375);
  brandSearchButton->SetCaption("搜 索");
  brandSearchButton->Click = [this] { OnBrandSearch(); };
  brandDirectoryButton = &brandSearchFrame->Add<toolkit::CommandButton>("Command6");
  brandDirectoryButton->Move(4080, 240, 1335, 375);
  brandDirectoryButton->SetCaption("商城品牌大全");
  brandDirectoryButton->SetBackColor(kColouredButton);
  brandDirectoryButton->Click = [this] { OnBrandDirectory(); };

  statusLine = &f.Add<toolkit::TextBox>("Text3");
  statusLine->SetTabIndex(2);  // after the page
  statusLine->Move(120, 0, 0, 270);
  statusLine->SetBackColor(Rgb(224, 224, 224));
  statusLine->SetStatusLine(true);
  statusLine->Click = [this] { browser->StatusClicked(); };  // a download's text opens the downloads list

  harvestButton = &f.Add<toolkit::CommandButton>("Command3");
  harvestButton->Move(7440, 7800, 1935, 615);
  harvestButton->SetCaption("得到商城栏目");
  harvestButton->SetVisible(false);
  harvestButton->Click = [this] { OnHarvestCategories(); };
}

// What does not depend on the URL templates runs while the configuration downloads (the browser
// engine started when it was made): the window shows as it will stay. The first page is slot 0
// of the templates the configuration gave (or of the fallback set), asked for once they are known.
void MainWindow::OnLoad() {
  // The chrome loads and draws its skin first.
  const std::string& skin = deps_.files.skin;
  captionBar->SetPath(skin);
  leftStrip->SetPath(skin);
  rightStrip->SetPath(skin);
  bottomStrip->SetPath(skin);
  form_->SetWindowState(toolkit::kMaximized);
  OnResize();
  LoadCategories();
  form_->Show();
  if (!templatesKnown_ && !ApplyConfiguration()) return;  // closed meanwhile: nothing more to open
  // Commands given during the download, in the order they came.
  for (auto& command : std::exchange(waitingCommands_, {})) command();
}

// Remote configuration; window events run while it downloads.
bool MainWindow::ApplyConfiguration() {
  const std::string page = deps_.fetch ? deps_.fetch(UrlTemplates::ConfigurationUrl(deps_.settings), net::FetchWait::Short) : "";
  if (deps_.backend.Ending()) return false;
  (void)urlTemplates_.ApplyConfiguration(page);  // an invalid page brings the fallback set, which serves
  templatesKnown_ = true;
  Navigate(0);
  return true;
}

void MainWindow::OnResize() {
  // In full screen the page is all there is; the bar keeps its state for the way back.
  const bool full = form_->FullScreen();
  for (toolkit::Control* c : std::initializer_list<toolkit::Control*>{captionBar, toolbarFrame, statusLine})
    c->SetVisible(!full);
  if (full) {
    for (toolkit::Control* c : {leftStrip, rightStrip, bottomStrip}) c->SetVisible(false);
    browser->Move(0, 0, form_->Width(), form_->Height());
    form_->SetRegion(std::nullopt);
    form_->SetMinimumSize({});
    return;
  }
  browser->SetLeft(kBrowserLeft);
  browser->SetTop(kBrowserTop);
  // Each line reads the window's size anew: an assignment may resize it.
  browser->SetWidth(ComputeLayout(form_->Width(), form_->Height()).browserWidth);
  browser->SetHeight(ComputeLayout(form_->Width(), form_->Height()).browserHeight);
  statusLine->SetWidth(ComputeLayout(form_->Width(), form_->Height()).statusWidth);
  statusLine->SetTop(ComputeLayout(form_->Width(), form_->Height()).statusTop);

  // The strips show unless the window is maximised, by the bar or by the window manager.
  captionBar->FollowWindowState();
  const bool strips = captionBar->ShownState() != controls::kBarMaximized;
  leftStrip->SetVisible(strips);
  rightStrip->SetVisible(strips);
  bottomStrip->SetVisible(strips);
  ApplyWindowRegion();
  if (captionBar->ShownState() == controls::kBarNormal) {
    // Each correction resizes the window again, which runs all of this anew.
    if (form_->Width() <= kMinimumWidth) form_->SetWidth(kMinimumWidth);
    if (form_->Height() <= kMinimumHeight) form_->SetHeight(kMinimumHeight);
  }
}

// The normal window's shape: its top corners cut, so the caption bar's rounded ends show. A
// maximised or minimised window is a plain rectangle. The sizing loop learns the minimum size, in
// whole pixels that come back as at least the minimum in twips.
void MainWindow::ApplyWindowRegion() {
  if (captionBar->ShownState() != controls::kBarNormal) {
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

// Once the page has loaded and nothing else is said, the status line says which site it is from.
void MainWindow::OnStatusTextChange(const std::string& text) {
  const std::string origin = text == toolkit::kPageLoadedText ? browser->Origin() : "";
  statusLine->SetText(origin.empty() ? text : text + " " + origin);
}

void MainWindow::Navigate(int slot) { browser->Navigate(urlTemplates_[slot]); }

// A command given before the templates are known waits for them, and then finds the fields as
// they are by then.
void MainWindow::WhenTemplatesKnown(std::function<void()> command) {
  if (templatesKnown_)
    command();
  else
    waitingCommands_.push_back(std::move(command));
}

void MainWindow::OnTopShops() {
  WhenTemplatesKnown([this] { Navigate(1); });
}
void MainWindow::OnBrandDirectory() {
  WhenTemplatesKnown([this] { Navigate(2); });
}
void MainWindow::OnHome() {
  WhenTemplatesKnown([this] { Navigate(0); });
}
void MainWindow::OnBack() {
  WhenTemplatesKnown([this] { (void)browser->GoBack(); });  // no history: nothing happens
}
void MainWindow::OnForward() {
  WhenTemplatesKnown([this] { (void)browser->GoForward(); });  // likewise
}
void MainWindow::OnStop() {
  WhenTemplatesKnown([this] { browser->Stop(); });
}
void MainWindow::OnRefresh() {
  WhenTemplatesKnown([this] { browser->Refresh(); });
}
void MainWindow::OnProductFieldClick() { productSearchField->SetText(""); }
void MainWindow::OnBrandFieldClick() { brandSearchField->SetText(""); }

void MainWindow::OnProductSearch() {
  WhenTemplatesKnown([this] {
    const SearchCommand c = ProductSearchCommand(productSearchField->Text(), categoryList->ListIndex(), categoryCodes_,
                                                 urlTemplates_[0], urlTemplates_[3]);
    if (c.clearHint) productSearchField->SetText("");
    browser->Navigate(c.url);
  });
}

void MainWindow::OnBrandSearch() {
  WhenTemplatesKnown([this] {
    const SearchCommand c = BrandSearchCommand(brandSearchField->Text(), brandKindList->Text(), urlTemplates_[4], urlTemplates_[5]);
    if (c.clearHint) brandSearchField->SetText("");
    browser->Navigate(c.url);
  });
}

// Rebuilds cat.txt from the maker's category page, where the list was read from (or, when that
// folder cannot be written, as the user's own copy); the list shown now stays until the next start.
void MainWindow::OnHarvestCategories() {
  const std::string page = deps_.fetch ? deps_.fetch(CategoryPageUrl(deps_.settings.makerHost), net::FetchWait::Long) : "";
  std::string error;
  const HarvestResult result = HarvestToFile(page, deps_.files.catWrite, &error);
  std::string message = HarvestMessage(result);
  if (!error.empty()) message += "\n" + text::Printable(error);
  deps_.backend.MessageBox(message, kProductTitle);
}

void MainWindow::LoadCategories() {
  CategoryList list = LoadCategoryFile(deps_.files.cat, std::cerr);
  categoryList->SetItems(std::move(list.names));
  categoryCodes_ = std::move(list.codes);
}

}  // namespace tmall::app
