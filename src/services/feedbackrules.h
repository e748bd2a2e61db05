#pragma once

#include "postform.h"

#include <QString>

/// The verdict a feedback carries.
enum class Verdict { None, Like, Dislike };

/// True when a trimmed e-mail address has the form the maker's service takes:
/// ^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$ over the whole text, case-sensitive.
bool IsValidEmail(const QString &address);

/// A verdict as it is sent: the English text, and when the shown caption differs from it (a translation),
/// " (" + caption + ")" after it.
QString VerdictText(const QString &english, const QString &caption);

/// The text of the "feedback" field: the chosen verdict's text and a CR, then the message; the message
/// alone without a verdict.
QString FeedbackText(
    Verdict verdict, const QString &likeCaption, const QString &dislikeCaption, const QString &message);

/// The fields of the feedback request, in the order they are sent; "email" only when email is not empty.
FormFields FeedbackFields(
    const QString &appName, const QString &versionText, const QString &feedback, const QString &email);

/// True when the service's reply means the feedback arrived: "OK" once blanks and line breaks are
/// trimmed from both ends (case-sensitive).
bool IsFeedbackReceived(const QString &reply);

/// True when an error status means the service refused this feedback for good (a 4xx other than 408
/// Request Timeout and 429 Too Many Requests): sending it again as it is won't help.
bool IsFeedbackRefused(int httpStatus);
