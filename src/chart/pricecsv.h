#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

struct LocaleFormats;

/// The shortest general text of `value` with at most 15 significant digits (rounded halfway away from zero,
/// judged on its 18-digit form), trailing zeros and a needless decimal separator dropped, the locale's
/// decimal separator and no grouping. Plain from 0.0001 up to 15 integer digits, otherwise scientific:
/// "1.2E-6", "9E-5", "1E15".
QString FloatToStr(double value, const LocaleFormats &locale);

/// One line of the price CSV, without its line end: the point's date-time text, ",", its price text. A field
/// that holds a comma (a decimal comma, a date form with a comma), a double quote or a line break is enclosed
/// in double quotes with inner quotes doubled, so that every line reads back as two fields.
QString PriceCsvLine(double x, double y, const LocaleFormats &locale);

/// The whole price CSV: one line per point in the given order, each ending CR LF, UTF-8 without a byte-order
/// mark; no points give zero bytes.
QByteArray PriceCsv(const std::vector<double> &xs, const std::vector<double> &ys, const LocaleFormats &locale);
