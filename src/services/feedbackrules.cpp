/*
 * Builds what a feedback post carries and judges what comes back, with no window or network of its
 * own. One step joins the verdict and the message into a single text, another puts such a text
 * into the list of request fields, and the last two read the reply's text and the error status.
 * Nothing but constants is kept between calls.
 */
#include "feedbackrules.h"

#include <QRegularExpression>

namespace {

const QString LikeText = QStringLiteral("I like it!");
const QString DislikeText = QStringLiteral("I dislike it!");

} // namespace

bool IsValidEmail(const QString &address)
{
    static const QRegularExpression rule(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+")));
    // Anchored at the very end: unlike "$", a final line break doesn't pass.
    return !address.isEmpty() && rule.match(address).hasMatch();
}

QString VerdictText(const QString &english, const QString &caption)
{
    return caption == english ? english : english + QStringLiteral(" (") + caption + u')';
}

QString FeedbackText(Verdict verdict, const QString &likeCaption, const QString &dislikeCaption, const QString &message)
{
    switch (verdict) {
    case Verdict::Like:
        return VerdictText(LikeText, likeCaption) + u'\r' + message;
    case Verdict::Dislike:
        return VerdictText(DislikeText, dislikeCaption) + u'\r' + message;
    case Verdict::None:
        break;
    }
    return message;
}

FormFields FeedbackFields(
    const QString &appName, const QString &versionText, const QString &feedback, const QString &email)
{
    FormFields fields = {
        { QStringLiteral("cmd"), QStringLiteral("feedback") },
        { QStringLiteral("appname"), appName },
        { QStringLiteral("version"), versionText },
        { QStringLiteral("feedback"), feedback },
    };
    if (!email.isEmpty())
        fields.append({ QStringLiteral("email"), email });
    return fields;
}

bool IsFeedbackReceived(const QString &reply)
{
    return reply.trimmed() == QLatin1String("OK");
}

bool IsFeedbackRefused(int httpStatus)
{
    // So 404 gives true, while 408, 429 and 503 give false.
    return httpStatus >= 400 && httpStatus <= 499 && httpStatus != 408 && httpStatus != 429;
}
