// The world markets of the index map: one table shared by the world-index
// panel (its markers), the simulated brokerage's "PCGlobalIndex" service
// (its rows) and the tests.
//
// Areas are in pixels of the 600 x 300 map picture (plate carrée), placed
// where the market lies; the label side keeps the label on the map
// (0 above, 1 below, 2 left, 3 right of the marker). The rows are the
// indexes the service lists for the market, the first one for ids 31 and 33
// being the one whose change sets the markers ("深证成指", "纳斯达克").
#pragma once

namespace world_markets {

struct Market {
  int id;
  int left, top, right, bottom;  // marker area on the map picture
  const char* label;
  int side;
  const char* rows[3];           // index names, null-padded
  double base[3];                // the service's starting prices
};

constexpr int kMapWidth = 600;
constexpr int kMapHeight = 300;

inline constexpr Market kMarkets[] = {
    {31, 468, 86, 478, 96, "中国", 2, {"上证指数", "深证成指", "沪深300"}, {3050.0, 9800.0, 3600.0}},
    {32, 486, 118, 496, 128, "香港", 2, {"恒生指数", nullptr, nullptr}, {17500.0, 0, 0}},
    {33, 172, 80, 182, 90, "美国", 1, {"道琼斯", "纳斯达克", "标普500"}, {38000.0, 15000.0, 4800.0}},
    {34, 288, 52, 298, 62, "英国", 2, {"富时100", nullptr, nullptr}, {7600.0, 0, 0}},
    {35, 312, 60, 322, 70, "德国", 3, {"德国DAX", nullptr, nullptr}, {16700.0, 0, 0}},
    {36, 296, 72, 306, 82, "法国", 2, {"法国CAC40", nullptr, nullptr}, {7500.0, 0, 0}},
    {37, 536, 92, 546, 102, "日本", 3, {"日经225", nullptr, nullptr}, {33500.0, 0, 0}},
    {38, 514, 80, 524, 90, "韩国", 0, {"韩国综合", nullptr, nullptr}, {2600.0, 0, 0}},
    {39, 506, 108, 516, 118, "台湾", 1, {"台湾加权", nullptr, nullptr}, {17900.0, 0, 0}},
    {40, 474, 146, 484, 156, "新加坡", 2, {"海峡时报", nullptr, nullptr}, {3200.0, 0, 0}},
    {41, 550, 204, 560, 214, "澳大利亚", 2, {"澳洲标普200", nullptr, nullptr}, {7400.0, 0, 0}},
};

// The legend rectangles (rise, then fall) at the map's bottom-left.
inline constexpr int kRiseLegend[4] = {12, 274, 42, 292};
inline constexpr int kFallLegend[4] = {70, 274, 100, 292};

}  // namespace world_markets
