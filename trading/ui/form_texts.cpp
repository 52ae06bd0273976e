#include "trading/ui/form_texts.h"

#include <cstdlib>

#include "foundation/text_codec.h"

namespace trade_form {

std::string Narrow(const WString& text) {
  char* narrow = Utf16ToUtf8Alloc(text.c_str());
  std::string out = narrow ? narrow : "";
  free(narrow);
  return out;
}

WString Widen(const char* utf8) {
  WCHAR* wide = Utf8ToUtf16Alloc(utf8 ? utf8 : "");
  WString out = wide ? wide : u"";
  free(wide);
  return out;
}

WString ListText(CComboBox& list) {
  int sel = list.GetCurSel();
  return sel >= 0 ? list.GetLBText(sel) : WString();
}

void FillList(CComboBox& list, const std::vector<WString>& texts) {
  list.ResetContent();
  for (const WString& text : texts) list.AddString(text.c_str());
  list.SetCurSel(0);
}

}  // namespace trade_form
