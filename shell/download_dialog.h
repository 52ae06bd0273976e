// CDownLoadDlg ("数据管理中心"): fills the local day-bar stores from the
// history-data server ("DownCenter") for the checked market categories, or
// deletes both stores. Two tab pages: CHSDayDialog (categories and time
// span) and CDataMangerDlg (deletion).
//
// A download: connect; on "ready" each checked category in turn asks for
// its summary (the number of stocks), then for its bars; consecutive
// entries of one stock are collected and merged into the store of the
// stock's market once, when another stock (or the category's end) comes.
// 取消 sends the history cancel, reopens the stores from their files (what
// was merged stays) and closes the connection.
//
// Threads: the history events, the summary and the bar replies arrive on
// the history connection's thread. The event and summary handlers only
// post; the bar handler merges under the dialog's lock and posts
// WM_DOWNLOAD_NOTICE. 取消 takes the same lock, and never waits for the
// connection while holding it. Everything a window shows happens on the UI
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "marketdata/day_bar.h"
#include "marketdata/quote_record.h"
#include "platform/mfc/afx_controls.h"

struct BoardRecord;
struct HistoryClient;
struct HistoryReply;
struct QuoteEngine;

namespace download_ids {
constexpr int kTemplate = 163;
constexpr int kTab = 1087;
constexpr int kStatus = 1092;
constexpr int kProgress = 1086;
constexpr int kStart = 1081;
constexpr int kClose = 1094;
constexpr int kDayTemplate = 1088;
constexpr int kCategoryList = 1083;
constexpr int kAllDays = 1089;
constexpr int kRecent = 1090;
constexpr int kDaysEdit = 1091;
constexpr int kManageTemplate = 1005;
constexpr int kDeleteAll = 1113;
}  // namespace download_ids

// Posted by the bar handler: wParam 0 progress, 1 the category is complete.
constexpr UINT WM_DOWNLOAD_NOTICE = 4603;
// Posted by the event handler (wParam: the history event) and the summary
// handler (wParam: the stock count).
constexpr UINT WM_DOWNLOAD_EVENT = WM_APP + 0x150;
constexpr UINT WM_DOWNLOAD_SUMMARY = WM_APP + 0x151;

struct DownloadCategory {
  const WCHAR* name;
  int64_t boardId;
};
constexpr int kDownloadCategoryCount = 5;
extern const DownloadCategory kDownloadCategories[kDownloadCategoryCount];

// The number of days to ask for: 730 with allDays; otherwise recentDays,
// unless a stock of the board is stored with a lag (whole days between its
// newest stored bar and its market's trade date) of recentDays or more,
// then the largest lag + 30. Each stock is measured in the store of its
// market with that market's trade date; at most 4,096 stored stocks.
int ComputeDownloadDays(const BoardRecord* board, bool allDays, int recentDays, HistoryClient* client,
                        QuoteEngine* engine);

// Whole days from the date a (yyyymmdd) to the date b; 0 when either is not
// a date.
int DaysBetween(int64_t a, int64_t b);

// The bars of a download's replies, stock by stock: consecutive entries of
// one stock are collected and merged into the store of its market once,
// when another stock comes or the category ends. The caller serialises.
class DayBarCollector {
 public:
  explicit DayBarCollector(HistoryClient* client) : client_(client) {}
  // Merges the collected stock first when the entry is of another stock.
  void Add(const StockKey& key, const DayBar* bars, int count);
  // The category's end: merges the collected stock and records the time of
  // its last bar as the newest-bar time of its store.
  void Finish();
  // Drops what is collected without merging it.
  void Clear();

 private:
  void Merge();
  HistoryClient* client_;
  StockKey key_{};
  std::vector<DayBar> bars_;
};

class CHSDayDialog : public CDialog {
 public:
  CHSDayDialog();
  BOOL IsAllDaysChecked() const;
  // The decimal number in the edit.
  int RecentDays() const;
  bool IsCategoryChecked(int index) const;

  CListCtrl m_list;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCmdMsg(UINT id, int code) override;
  void OnOK() override {}
  void OnCancel() override {}
};

class CDataMangerDlg : public CDialog {
 public:
  CDataMangerDlg();
  bool IsDeleteAllChecked() const;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
};

class CDownLoadDlg : public CDialog {
 public:
  explicit CDownLoadDlg(CWnd* parent = nullptr);
  ~CDownLoadDlg() override;

  void SetHistoryClient(HistoryClient* client) { history_ = client; }
  void SetQuoteEngine(QuoteEngine* engine) { engine_ = engine; }
  // Read by the caller after the dialog: the day stores were deleted.
  bool DayDataDeleted() const { return dayDataDeleted_; }

  void StartOrDelete();
  void CancelOrClose();
  // Starts the next checked category from the current index; false when
  // none is left.
  bool NextCategory();
  int ComputeDays(const BoardRecord* board);
  void ShowProgress();

  static void OnHistoryEvent(void* owner, const void* argument, int event);
  static void OnCategorySummary(void* owner, HistoryReply* reply);
  static void OnCategoryBars(void* owner, HistoryReply* reply);

  CTabCtrl& Tabs() { return m_tab; }
  CHSDayDialog& DayPage() { return m_dayPage; }
  CDataMangerDlg& ManagePage() { return m_managePage; }
  WString StatusText() const;
  int ProgressPos() const { return m_progress.GetPos(); }
  bool Downloading() const { return downloading_; }
  int Done() const { return done_; }
  int Total() const { return total_; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCmdMsg(UINT id, int code) override;
  void OnOK() override {}
  void OnCancel() override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnTabChanged();
  void DeleteDayData();
  void Complete();  // every category done
  void Detach();    // the handlers no longer reach the dialog
  void EndDownload();
  void SetStatus(const WString& text);

  HistoryClient* history_ = nullptr;
  QuoteEngine* engine_ = nullptr;
  CTabCtrl m_tab;
  CHSDayDialog m_dayPage;
  CDataMangerDlg m_managePage;
  CButton m_start, m_close;
  CProgressCtrl m_progress;

  std::atomic<int> done_{0};
  std::atomic<int> total_{0};
  DayBarCollector collector_{nullptr};  // under lock_
  bool checked_[kDownloadCategoryCount] = {};
  int category_ = 0;
  WString categoryName_;
  int days_ = 0;
  int period_ = 33;

  std::mutex lock_;                     // the bar handler and 取消
  bool takingBars_ = false;             // under lock_: bar replies are merged
  bool downloading_ = false;            // UI thread
  bool dayDataDeleted_ = false;
  std::atomic<HWND> target_{nullptr};   // where the handlers post
  void* previousOwner_ = nullptr;       // the client's event handler before the dialog
  void (*previousHandler_)(void*, const void*, int) = nullptr;
};
