#include "trading/ui/ticket_spins.h"

#include "trading/ui/order_ticket.h"

bool StepTicketSpin(LPARAM lParam, UINT_PTR priceSpin, UINT_PTR quantitySpin, CEdit& price, CEdit& quantity) {
  const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (!hdr || hdr->code != UDN_DELTAPOS) return false;
  const NMUPDOWN* step = reinterpret_cast<const NMUPDOWN*>(lParam);
  if (hdr->idFrom == priceSpin) price.SetWindowText(order_ticket::StepPrice(price.GetWindowText(), step->iDelta));
  else if (hdr->idFrom == quantitySpin)
    quantity.SetWindowText(order_ticket::StepQuantity(quantity.GetWindowText(), step->iDelta));
  else return false;
  return true;
}
