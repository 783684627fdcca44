// The main window: its control tree, start-up, layout, status line and command handlers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/url_templates.h"
#include "app/user_files.h"
#include "controls/can_resize.h"
#include "controls/border/js_border.h"
#include "controls/caption/js_caption.h"
#include "platform/toolkit/browser.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/form.h"
#include "skin/skin_cache.h"

namespace tmall::app {

// The product title, shown in the caption and on message boxes.
inline constexpr const char* kProductTitle = "天猫商城 桌面购物客户端";

struct MainWindowDeps {
  toolkit::Backend& backend;
  Settings settings;
  // Where the skin and cat.txt are read and where the harvest writes (a folder string stands for
  // every file in that folder).
  ProgramFiles files;
  // Downloads a URL as text (empty on failure); waitMode 2 is short, anything else long.
  std::function<std::string(const std::string& url, int waitMode)> fetch;
  // Optional: true when fetch(url, waitMode) would give its text at once (a download started
  // ahead of the window that has already ended).
  std::function<bool(const std::string& url, int waitMode)> fetchDone;
  toolkit::Image toolbarPicture;
  toolkit::Image icon;
};

class TestOCX_new {
 public:
  explicit TestOCX_new(MainWindowDeps deps);
  ~TestOCX_new();

  toolkit::Form& Form() { return *form_; }

  void Form_Load();
  void Form_Resize();
  void WebBrowser1_StatusTextChange(const std::string& text);

  void Command5_Click();
  void Command2_Click();
  void Command7_Click();
  void Command6_Click();
  void Command3_Click();
  void Image2_Click();
  void Image7_Click();
  void Image6_Click();
  void Image3_Click();
  void Image4_Click();
  void Text2_Click();
  void Text1_Click();

  UrlTemplates& Templates() { return urlTemplates_; }
  const std::vector<std::string>& CategoryCodes() const { return categoryCodes_; }

  // The controls, by their instance names.
  controls::JSCAPTION* JSCAPTION1 = nullptr;
  controls::JSBORDER *JSBORDER1 = nullptr, *JSBORDER2 = nullptr, *JSBORDER3 = nullptr;
  toolkit::Frame* Frame1 = nullptr;
  toolkit::PictureBox* Picture2 = nullptr;
  toolkit::ImageArea *Image7 = nullptr, *Image6 = nullptr, *Image3 = nullptr, *Image4 = nullptr, *Image2 = nullptr;
  toolkit::Frame* Frame3 = nullptr;
  toolkit::ComboBox* Combo1 = nullptr;
  toolkit::TextBox* Text2 = nullptr;
  toolkit::CommandButton *Command5 = nullptr, *Command7 = nullptr;
  toolkit::Frame* Frame2 = nullptr;
  toolkit::ComboBox* Combo4 = nullptr;
  toolkit::TextBox* Text1 = nullptr;
  toolkit::CommandButton *Command2 = nullptr, *Command6 = nullptr;
  toolkit::BrowserHost* WebBrowser1 = nullptr;
  toolkit::TextBox* Text3 = nullptr;
  toolkit::CommandButton* Command3 = nullptr;

 private:
  void BuildControls();
  void ApplyWindowRegion();
  void Navigate(int slot);
  // Downloads the configuration, applies it and opens slot 0; false when the program ended
  // during the download.
  [[nodiscard]] bool ApplyConfiguration();
  void LoadCategories();
  void WhenTemplatesKnown(std::function<void()> command);

  MainWindowDeps deps_;
  skin::SkinCache skins_;              // one skin cache for the whole chrome
  controls::CanResizeFlag canResize_;  // written by the caption bar, read by the border strips
  std::unique_ptr<toolkit::Form> form_;
  UrlTemplates urlTemplates_;
  std::vector<std::string> categoryCodes_;
  bool templatesKnown_ = false;  // the configuration (or the fallback set) is applied
  std::vector<std::function<void()>> waitingCommands_;
};

}  // namespace tmall::app
