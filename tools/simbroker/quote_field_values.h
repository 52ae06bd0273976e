// Quote fields the market derives from each stock's one random-walk price
// and its traded volume, so that tables, rankings and the order book agree:
// the order book's volumes (tilted towards the side the price moves to),
// volume ratio (33), five-minute change (36, the last price against the
// price five trading minutes earlier on the stock's tape), turnover (37), order ratio (38, from the ten book levels),
// price-earnings ratio (40), a block's member-list id (1015), and the
// three-day change (5000) and three-day turnover (5001) of the stock's served
// day bars (the history before the trade date and today's bar), and the
// analysis fields from the same sources:
//   879 main-force net inflow (a share of the day's amount that follows the
//       price move), 855/861 super-large and large orders (together 879),
//       867/873 medium and small orders (together -879), each size's net
//       inflow (852, 858, 864, 870) equal to its net amount, 5073/5074 five-
//       and ten-day inflows (today's and the served day bars' before it),
//       5500 the base amount (the day's amount);
//   800, 5042, 5043, 5047 DDX values (thousandths on the wire);
//   5005/5006/5009, 5010/5011/5014, 5025/5026/5029 the 5-, 10- and 60-day
//       change, turnover and accumulated volume of the served day bars;
//   809/5079/5080 position shares (fixed per stock), 810/5082/5083 the
//       places in their rankings (RankPositions), 811/5085/5086 the changes
//       of those places; 0 for a record outside the rankings.
#pragma once

#include "tools/simbroker/market_data.h"

namespace simbroker {

// A level (1..10) of the order book the market quotes: the asks a price
// unit apart above the last price, the bids a unit apart below it, with the
// volumes above. A Shanghai or Shenzhen stock or fund has no order beyond
// its day's limits: such a level has price and volume 0 (a stock at its
// upper limit has no asks, one at its lower limit no bids).
struct BookLevel {
  double price = 0;
  int64_t volume = 0;
};
BookLevel BookLevelOf(const SimStock& stock, int level, bool ask);

// Appends the value of id for the stock when the id is one of the derived
// fields above and returns true; false (nothing written) for other ids.
bool PutDerivedQuoteField(Bytes* out, const SimStock& stock, int id);

// A stock's position share of period 0 (one day, thousandths), 1 (five
// days) or 2 (ten days; both in ten-thousandths), fixed per stock.
int64_t PositionShare(const SimStock& stock, int period);

// Ranks the stocks (kind 2, contracts left out) of the set by each period's
// position share, largest first, equal shares by code: sets their places
// and the size of the ranking; every other record gets place 0.
void RankPositions(std::vector<SimStock>* stocks);

// The volume a stock usually trades in a day (the base of its volume ratio,
// field 33; a block's is its members' sum).
double UsualVolume(const SimStock& stock);

// The turnover rate, in hundredths of a percent, of volume shares against
// the stock's free float (field 37 is today's).
int64_t TurnoverHundredths(const SimStock& stock, int64_t volume);

// Fields 5000 and 5001 from the served day bars of the stock's trade date
// (stock.tradeDate; both 0 when it is 0 or fewer than four bars exist): the
// close's change over the last three bars in hundredths of a percent, and
// the three bars' summed turnover (TurnoverHundredths of their volumes).
int64_t ThreeDayChange(const SimStock& stock);
int64_t ThreeDayTurnover(const SimStock& stock);

}  // namespace simbroker
