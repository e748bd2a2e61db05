// The update check's reply: no crash whatever the maker's service answers, and the decision (failed,
// counted, the new version and its address, the notice) as a plain reading of the reply's first four
// lines gives it. The first input byte chooses the stored values and whether the post fails.

#include "core/inifile.h"
#include "fuzzcheck.h"
#include "net/httpclient.h"
#include "services/updatecheck.h"

#include <limits>

namespace {

QStringList plainFirstLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (text.isEmpty() || text.endsWith(u'\n'))
        lines.removeLast();
    return lines.mid(0, 4);
}

QString plainTag(const QString &line, const QString &tag)
{
    const QString open = "<" + tag + ">", close = "</" + tag + ">";
    if (line.size() < open.size() + close.size() || !line.startsWith(open) || !line.endsWith(close))
        return {};
    return line.mid(open.size(), line.size() - open.size() - close.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const quint8 choice = data[0];
    UpdateStoreValues stored;
    stored.showUpdate = (choice & 3) == 3 ? 2 : (choice & 3) == 2 ? 0 : 1;
    const bool sameDate = choice & 4;
    stored.lastUpdateCheck = sameDate ? QStringLiteral("12/17/2026") : QStringLiteral("12/16/2026");
    stored.lastUpdateCheckCount = (choice >> 3) % 7;
    const bool postFails = choice & 0x80;
    const QString text = HttpClient::decodeText(FuzzBytes(data + 1, size - 1));

    int posts = 0;
    const UpdateCheckResult result
        = RunUpdateCheck(stored, QStringLiteral("12/17/2026"), QStringLiteral("2.4"), [&]() -> std::optional<QString> {
              ++posts;
              return postFails ? std::nullopt : std::optional<QString>(text);
          });

    const bool asks = stored.showUpdate != 0 && !(sameDate && stored.lastUpdateCheckCount >= 5);
    FUZZ_REQUIRE(result.requested == asks && posts == (asks ? 1 : 0));
    if (!asks)
        return 0;
    const QStringList lines = plainFirstLines(postFails ? QString() : text);
    FUZZ_REQUIRE(ReplyLines(postFails ? QString() : text, 4) == lines);
    const QString answer = plainTag(lines.value(3), QStringLiteral("result"));
    const bool failed = postFails || text.startsWith(QLatin1String("ERROR"))
        || (answer != QLatin1String("0") && answer != QLatin1String("1"));
    FUZZ_REQUIRE(result.checkFailed == failed && result.counted == !failed);
    if (failed) {
        FUZZ_REQUIRE(!result.updateAvailable);
        return 0;
    }
    const int count = sameDate ? stored.lastUpdateCheckCount + 1 : 1;
    FUZZ_REQUIRE(result.lastUpdateCheck == QStringLiteral("12/17/2026") && result.lastUpdateCheckCount == count);
    FUZZ_REQUIRE(result.newVersionText == plainTag(lines.value(0), QStringLiteral("version")));
    FUZZ_REQUIRE(result.newVersionURL == plainTag(lines.value(1), QStringLiteral("url")));
    FUZZ_REQUIRE(TagValue(lines.value(1), QStringLiteral("URL")) == result.newVersionURL);

    // A version text is numeric when, without its dots, it is a whole number of int's range (decimal, or
    // hexadecimal after "0x" or "$", as the settings read integers).
    QString digits = result.newVersionText;
    digits.remove(u'.');
    qsizetype i = digits.startsWith(u'+') || digits.startsWith(u'-') ? 1 : 0;
    bool decimal = i < digits.size() && digits.size() - i <= 12;
    for (; decimal && i < digits.size(); ++i)
        decimal = digits[i] >= u'0' && digits[i] <= u'9';
    const qlonglong plainValue = decimal ? digits.toLongLong() : 0;
    const bool plainDecimal
        = decimal && plainValue >= std::numeric_limits<int>::min() && plainValue <= std::numeric_limits<int>::max();
    if (plainDecimal)
        FUZZ_REQUIRE(ParseIniInteger(digits) == std::optional<int>(int(plainValue)));
    const bool numeric = IsNumericVersion(result.newVersionText);
    FUZZ_REQUIRE(numeric == ParseIniInteger(digits).has_value());
    FUZZ_REQUIRE(result.updateAvailable
        == (result.newVersionText != QStringLiteral("2.4") && numeric && stored.showUpdate == 1 && count < 5));
    return 0;
}
