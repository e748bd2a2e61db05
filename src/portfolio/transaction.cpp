/*
 * Names transaction kinds, reads those names back, and checks a transaction's fields against the
 * rules for its kind. One table serves both directions of the naming, so a name written by one
 * function is understood by the other. The check changes nothing: it gathers a phrase for each
 * rule broken, and an empty list means the transaction is acceptable.
 */
#include "transaction.h"

#include "portfoliotext.h"

#include <cmath>

namespace {

// Indexed by the value of TransactionKind: the order must match the enumerators, and the loop in
// ParseTransactionKind() must match the length.
const QLatin1StringView KindNames[] = {
    QLatin1StringView("buy"),
    QLatin1StringView("sell"),
    QLatin1StringView("transfer_in"),
    QLatin1StringView("transfer_out"),
};

bool HasControlCharacter(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

} // namespace

QLatin1StringView TransactionKindName(TransactionKind kind)
{
    return KindNames[int(kind)];
}

std::optional<TransactionKind> ParseTransactionKind(QStringView text)
{
    for (int kind = 0; kind < 4; ++kind) {
        if (text.compare(KindNames[kind], Qt::CaseInsensitive) == 0)
            return TransactionKind(kind);
    }
    return std::nullopt;
}

bool SameRecord(const Transaction &a, const Transaction &b)
{
    // Giving the copy a's id takes the id out of the comparison; all else is left to operator==.
    Transaction withId = b;
    withId.id = a.id;
    return a == withId;
}

// Accepts 1 to 10 lower-case ASCII letters or digits: "usd" passes, "USD" doesn't.
bool IsCurrencyCode(QStringView text)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (QChar c : text) {
        if (!(c >= u'a' && c <= u'z') && !(c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

QStringList TransactionProblems(const Transaction &t)
{
    QStringList problems;
    if (t.timeMs < EarliestTimeMs || t.timeMs > LatestTimeMs)
        problems << QStringLiteral("the date is not between 1970-01-01 and 9999-12-31");
    if (t.coin.isEmpty())
        problems << QStringLiteral("the coin id is missing");
    else if (t.coin.front().isSpace() || t.coin.back().isSpace() || HasControlCharacter(t.coin))
        problems << QStringLiteral("the coin id \"%1\" has blanks at its ends or control characters")
                        .arg(VisibleText(t.coin));
    // The finite test is needed because NaN <= 0 is false and would pass.
    if (!std::isfinite(t.amount) || t.amount <= 0)
        problems << QStringLiteral("the amount is not a number above 0");

    if (IsTrade(t.kind)) {
        const QLatin1StringView kind = TransactionKindName(t.kind);
        // A price of 0 is allowed, unlike an amount of 0, and the fee may be absent.
        if (!t.price)
            problems << QStringLiteral("a %1 needs a price").arg(kind);
        else if (!std::isfinite(*t.price) || *t.price < 0)
            problems << QStringLiteral("the price is not a number of 0 or more");
        if (t.currency.isEmpty())
            problems << QStringLiteral("a %1 needs a currency").arg(kind);
        else if (!IsCurrencyCode(t.currency))
            problems << QStringLiteral("the currency \"%1\" is not a code such as usd").arg(VisibleText(t.currency));
        if (t.fee && (!std::isfinite(*t.fee) || *t.fee < 0))
            problems << QStringLiteral("the fee is not a number of 0 or more");
    } else if (t.price || t.fee || !t.currency.isEmpty()) {
        problems << QStringLiteral("a transfer has no price, currency or fee");
    }
    return problems;
}
