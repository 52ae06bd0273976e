// The test desktop: the same window system on the offscreen Qt platform,
// driven by a test. Input goes through the platform's own routing (hit
// testing, capture, focus, double clicks, leave notices); the clock is
// driven so timers and ticks move only when the test says; message boxes
// are recorded and answered; any window can be read back as a picture.
//
// One desktop at a time, on the thread that runs the test (it becomes the
// UI thread). The destructor destroys the top-level windows still alive
// and returns the clock and the message boxes to normal.
#pragma once

#include "platform/gdi/win_gdi.h"

#include <QImage>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The line of a test that queued a step. The compilers' builtins take the
// caller's file and line, as std::source_location does, which the standard
// library the fuzzing compiler builds against does not provide.
struct SourceLine {
  const char* file;
  unsigned line;
  static constexpr SourceLine Here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return SourceLine{file, line};
  }
};

class TestDesktop {
 public:
  TestDesktop();
  ~TestDesktop();
  TestDesktop(const TestDesktop&) = delete;
  TestDesktop& operator=(const TestDesktop&) = delete;

  // Mouse input at a point in the client coordinates of hwnd, or in screen
  // coordinates when hwnd is null (hwnd need not be the window that receives
  // the message: capture and hit testing decide). Each call runs the queue
  // until idle afterwards (not inside a step, see Then).
  void MoveMouse(HWND hwnd, int x, int y);
  void MouseDown(HWND hwnd, int x, int y, bool right = false);
  void MouseUp(HWND hwnd, int x, int y, bool right = false);
  // Move, press, release. A press that opens a modal loop (a caption press
  // moving the window) gets its release inside that loop once the loop has
  // no queued steps left.
  void Click(HWND hwnd, int x, int y);
  void RightClick(HWND hwnd, int x, int y);
  void DoubleClick(HWND hwnd, int x, int y);
  void Wheel(HWND hwnd, int x, int y, int delta);
  // A key pressed and released (with Shift or Ctrl held when asked).
  void Key(UINT vk, bool shift = false, bool ctrl = false);
  void KeyDown(UINT vk, int repeat = 1);
  void KeyUp(UINT vk);
  // Text typed: letters, digits and space as keys, anything else as
  // characters committed by the input method.
  void Type(const WString& text);

  // The driven clock (milliseconds): a kernel ManualClock for as long as the
  // desktop lives, so GetTickCount, window timers and the timer queue all
  // follow it. Advance moves it forward, stopping at every due window timer
  // to run the queue, so each expiry is delivered.
  ULONGLONG Now() const;
  void Advance(DWORD ms);

  // The screen size the desktop reports (GetSystemMetrics; menus, tips and
  // centring keep within it): 1920x1080 unless set.
  void SetScreenSize(int width, int height);

  // Runs the queue until nothing is left, or until timeoutMs of real time
  // pass while messages keep coming (a view fed pushes faster than it
  // handles them never runs dry); returns messages dispatched.
  int RunUntilIdle(DWORD timeoutMs = 30000);
  // Runs the queue, waiting for other threads' work, until pred() holds or
  // timeoutMs of real time pass, even while messages keep coming (pred() is
  // looked at whenever the queue empties, every 50 ms while it does not, and
  // at the deadline). Returns pred()'s last value, as soon as it holds.
  // When it holds with messages still queued, those already posted then are
  // run before it returns (what the handler that made it hold posted to
  // itself comes with it, as when the queue runs dry), within the deadline.
  // The default bound is for something that must come (a reply, another
  // thread's work) and holds on a loaded machine under the sanitizers; a
  // check that nothing comes passes its own short window.
  bool RunUntil(const std::function<bool()>& pred, DWORD timeoutMs = 30000);

  // The window's pixels (frame included) as they are in its top-level
  // window's picture; a null picture for an invalid handle.
  QImage Snapshot(HWND hwnd) const;
  bool SavePng(HWND hwnd, const std::string& path) const;

  // Acting inside a modal loop (a pop-up menu, a dialog, a message box, drag
  // tracking). The test runs on the UI thread, so the call that opens such a
  // loop returns only when the loop has ended: queue the steps first, then
  // open it. Each time the innermost running message loop has nothing left
  // to do, the next step runs, in the order queued. While a step runs, the
  // input calls above (Click, Key, Type, ...) only queue their input, which
  // the running loop then takes as the user's would; Advance only moves the
  // clock. Until(ready) holds the steps behind it until ready() answers true
  // (a window appearing, for instance).
  //
  //   desk.Until([] { return FindWindowW(WC_POPUPMENU, nullptr) != nullptr; });
  //   desk.Then([&] { desk.Key(VK_DOWN); });
  //   desk.Then([&] { desk.Key(VK_RETURN); });
  //   menu.TrackPopupMenu(0, 100, 100, &owner);   // returns after Enter
  //
  // Steps time out, and a loop whose steps did is never left waiting for
  // input no step will give: when ready() is not true within timeoutMs of
  // real time, or when a loop still runs the step's bound after the last
  // step ran (an Until's timeoutMs, kStepBoundMs after a Then: a login
  // refused leaves its dialog waiting for the user), the remaining steps
  // are dropped, every running modal loop is ended (as by WM_QUIT, which the
  // desktop takes back once the test's own code runs again), StepsTimedOut()
  // answers true, and the running test fails at the line that queued the
  // step (through OrvTestFailure of the test programs' shared main; the
  // same text goes to standard error).
  static constexpr DWORD kStepBoundMs = 30000;
  void Then(std::function<void()> step, SourceLine where = SourceLine::Here());
  void Until(std::function<bool()> ready, DWORD timeoutMs = kStepBoundMs,
             SourceLine where = SourceLine::Here());
  size_t PendingSteps() const { return steps_.size(); }
  bool StepsTimedOut() const { return stepsTimedOut_; }

  // Message boxes asked for while the desktop exists.
  struct Box {
    HWND owner;
    WString text;
    WString caption;
    UINT type;
  };
  // Recorded and answered with SetBoxAnswer's answer (IDOK by default), or,
  // after ShowRealBoxes(true), shown as the real modal box (driven with
  // steps like any dialog) and then not recorded.
  const std::vector<Box>& Boxes() const { return boxes_; }

  // Windows of other processes embedded into child windows of this one
  // (EmbedIntoWindow), with each slot's current size and visibility.
  struct Embedding {
    HWND slot;
    int clientPid;
    SIZE size;
    bool visible;
  };
  std::vector<Embedding> Embeddings() const;
  void SetBoxAnswer(int answer) { boxAnswer_ = answer; }
  void ShowRealBoxes(bool real);

 private:
  struct Step {
    std::function<bool()> ready;  // null: always ready
    std::function<void()> act;
    DWORD timeoutMs = 0;       // ready's bound, and the loops' after the last step
    SourceLine where;  // the line that queued it
    ULONGLONG firstAsked = 0;  // real time, 0 until first asked
  };
  // The last step taken from the queue while none is left behind it.
  struct LastStep {
    SourceLine where;
    DWORD boundMs;
    ULONGLONG ranAt;  // real time
  };
  POINT ToScreen(HWND hwnd, int x, int y) const;
  void Pump();  // runs the queue unless a step is running
  bool RunStep();  // the idle hook
  // The steps failed: drops them, ends the running loops, fails the test.
  void FailSteps(const SourceLine& where, const std::string& what);
  // The test's own code runs again (no loop of the steps is left running).
  void Resumed();
  void PressAndRelease(POINT p);
  std::optional<POINT> releaseDue_;  // a click's release not given yet
  std::unique_ptr<class ManualClock> clock_;
  std::deque<Step> steps_;
  bool inStep_ = false;
  bool stepsTimedOut_ = false;
  std::optional<LastStep> lastStep_;
  bool endingLoops_ = false;  // a quit request of the desktop's is queued
  std::vector<Box> boxes_;
  int boxAnswer_ = 1;  // IDOK
};
