// The price and quantity arrows of an order ticket, shared by the deal view
// and the quick-deal dialog: an up-down's UDN_DELTAPOS steps the edit beside
// it (order_ticket::StepPrice, StepQuantity).
#pragma once

#include "platform/mfc/afx_controls.h"

// True when the WM_NOTIFY at lParam was a step of one of the two arrows (the
// edit then holds the stepped text); false for any other notification, which
// the window leaves to its default handling.
bool StepTicketSpin(LPARAM lParam, UINT_PTR priceSpin, UINT_PTR quantitySpin, CEdit& price, CEdit& quantity);
