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
#include "controls/border/border_strip.h"
#include "controls/caption/caption_bar.h"
#include "net/fetch.h"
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
  // Downloads a URL as text (empty on failure).
  std::function<std::string(const std::string& url, net::FetchWait wait)> fetch;
  // Optional: true when fetch(url, wait) would give its text at once (a download started
  // ahead of the window that has already ended).
  std::function<bool(const std::string& url, net::FetchWait wait)> fetchDone;
  toolkit::Image toolbarPicture;
  toolkit::Image icon;
  // Optional: the toolbar picture at twice the density, and the icon drawn for half its size
  // (the caption bar's), for which the icon itself is the twice-dense picture.
  toolkit::Image toolbarPictureTwice{};
  toolkit::Image smallIcon{};
};

class MainWindow {
 public:
  explicit MainWindow(MainWindowDeps deps);
  ~MainWindow();

  toolkit::Form& Form() { return *form_; }

  void OnLoad();
  void OnResize();
  void OnStatusTextChange(const std::string& text);

  void OnProductSearch();
  void OnBrandSearch();
  void OnTopShops();
  void OnBrandDirectory();
  void OnHarvestCategories();
  void OnHome();
  void OnBack();
  void OnForward();
  void OnStop();
  void OnRefresh();
  void OnProductFieldClick();
  void OnBrandFieldClick();

  UrlTemplates& Templates() { return urlTemplates_; }
  const std::vector<std::string>& CategoryCodes() const { return categoryCodes_; }

  // The controls (their instance names, which the toolkit knows them by, stay the designed ones).
  controls::CaptionBar* captionBar = nullptr;
  controls::BorderStrip *leftStrip = nullptr, *rightStrip = nullptr, *bottomStrip = nullptr;
  toolkit::Frame* toolbarFrame = nullptr;
  toolkit::PictureBox* toolbarPicture = nullptr;
  toolkit::ImageArea *backButton = nullptr, *forwardButton = nullptr, *stopButton = nullptr, *refreshButton = nullptr, *homeButton = nullptr;
  toolkit::Frame* productSearchFrame = nullptr;
  toolkit::ComboBox* categoryList = nullptr;
  toolkit::TextBox* productSearchField = nullptr;
  toolkit::CommandButton *productSearchButton = nullptr, *topShopsButton = nullptr;
  toolkit::Frame* brandSearchFrame = nullptr;
  toolkit::ComboBox* brandKindList = nullptr;
  toolkit::TextBox* brandSearchField = nullptr;
  toolkit::CommandButton *brandSearchButton = nullptr, *brandDirectoryButton = nullptr;
  toolkit::BrowserHost* browser = nullptr;
  toolkit::TextBox* statusLine = nullptr;
  toolkit::CommandButton* harvestButton = nullptr;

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
