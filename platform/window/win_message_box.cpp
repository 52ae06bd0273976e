// MessageBoxW: a test's answer, the sink or implementation installed by the
// controls, or (before any) a debug line and the default answer.
#include "platform/window/win_system.h"
#include "platform/window/win_remote.h"

using namespace winsys;

void SetMessageBoxSink(MessageBoxSink sink) {
  Guard g(W().lock);
  W().boxSink = std::move(sink);
}

void SetMessageBoxImplementation(MessageBoxSink impl) {
  Guard g(W().lock);
  W().boxImpl = std::move(impl);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  int testAnswer = 0;
  if (RecordTestBox(FromZ(text), FromZ(caption), type, &testAnswer)) return testAnswer;
  // The controls install the real box: a box asked for before the process's
  // first window (a second start's notice) shows too.
  RegisterStandardControls();
  MessageBoxSink sink, impl;
  {
    Guard g(W().lock);
    sink = W().boxSink;
    impl = W().boxImpl;
  }
  WString t = FromZ(text), c = FromZ(caption);
  if (sink) return sink(owner, t, c, type);
  if (impl) {
    int answer = 0;
    RunOnUiThread([&] { answer = impl(owner, t, c, type); });
    return answer;
  }
  std::string line = "MessageBox: " + QString::fromStdU16String(c).toStdString() + ": " +
                     QString::fromStdU16String(t).toStdString() + "\n";
  OutputDebugStringA(line.c_str());
  UINT kind = type & 0xF;
  return (kind == MB_YESNO || kind == MB_YESNOCANCEL) ? IDYES : IDOK;
}
