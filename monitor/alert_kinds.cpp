#include "monitor/alert_kinds.h"

namespace {

const AlertKindInfo kKinds[kAlertKindLast] = {
    {u"火箭发射", kAlertKindRed},   {u"高台跳水", kAlertKindGreen}, {u"大笔买入", kAlertKindRed},
    {u"封涨停板", kAlertKindRed},   {u"打开涨停", kAlertKindRed},   {u"有大卖盘", kAlertKindGreen},
    {u"机构买单", kAlertKindRed},   {u"机构吃货", kAlertKindRed},   {u"买单分单", kAlertKindRed},
    {u"买入撤单", kAlertKindGreen}, {u"快速反弹", kAlertKindRed},   {u"加速下跌", kAlertKindGreen},
    {u"大笔卖出", kAlertKindGreen}, {u"封跌停板", kAlertKindGreen}, {u"打开跌停", kAlertKindGreen},
    {u"有大买盘", kAlertKindRed},   {u"机构卖单", kAlertKindGreen}, {u"机构吐货", kAlertKindGreen},
    {u"卖单分单", kAlertKindGreen}, {u"卖出撤单", kAlertKindGreen},
};

}  // namespace

AlertKindInfo AlertKind(int kind) {
  if (kind < kAlertKindFirst || kind > kAlertKindLast) return {u"", 0};
  return kKinds[kind - kAlertKindFirst];
}

const WCHAR* AlertKindText(int kind) { return AlertKind(kind).text; }

COLORREF AlertKindColor(int kind) { return AlertKind(kind).color; }
