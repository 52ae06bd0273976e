// Texts between a trade form's controls and its requests: the UTF-8 a
// request carries, the text a reply gives, a drop-down list's chosen text
// and its filling.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/afx_controls.h"

namespace trade_form {

// The UTF-8 of a control's text; empty when it cannot be converted.
std::string Narrow(const WString& text);

// A reply's UTF-8 as a control's text (null reads as empty); empty when it
// cannot be converted.
WString Widen(const char* utf8);

// The selected item's text of a drop-down list; empty with no selection.
WString ListText(CComboBox& list);

// Replaces a drop-down list's items with texts and selects the first.
void FillList(CComboBox& list, const std::vector<WString>& texts);

}  // namespace trade_form
