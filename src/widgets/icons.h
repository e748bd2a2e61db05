#pragma once

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <future>

/// The icon of a menu item, button or window by its name: "exit", "brightness", "pencil", "help", "flag",
/// "feedback", "about", "arrow_refresh", "text_exports", "tick_button", "copy", "close" or "app" (the program's own
/// icon). The desktop's icon theme is asked first (not "hicolor", the fallback Qt names when the desktop has none);
/// without it, a drawing shipped with the program is used, whose outlines take the text colour of the current palette
/// so that it reads in both looks. An unknown name gives a null icon.
QIcon ProgramIcon(const QString &name);

/// An SVG drawing (a resource or file path) as an icon rendered at the exact size asked for, sharp at any
/// scale; "currentColor" in it takes the palette's text colour. A drawing that can't be read gives a null icon.
QIcon SvgIcon(const QString &path);

/// Pictures of an SVG drawing (a resource or file path), square with these sides, "currentColor" taking color: made on
/// any thread, for an icon of SvgIcon() or ProgramIcon() to take with QIcon::addPixmap() as its pictures of these
/// sizes in the current palette. Empty when the drawing can't be read.
QList<QImage> DrawSvgImages(const QString &path, const QList<int> &sides, const QColor &color);

/// What the desktop's icon theme held for the program's icons when looked up ahead of the first window.
struct IconThemeAnswers
{
    /// The theme and its search paths then: an icon made after they changed asks the theme itself.
    QString themeName;
    QStringList searchPaths;
    /// The theme's icon by the program's name for it ("pencil"...); a name that is missing takes our drawing.
    QHash<QString, QIcon> icons;
};

/// Settles which icon theme the desktop uses. Call on the GUI thread before LookUpIconTheme() starts elsewhere.
void PrepareIconThemeLookup();

/// Looks through the icon theme for every program icon. Reading the theme's index is the slow part of a first icon;
/// this may run on a thread of its own while the GUI thread builds the window, as long as the GUI thread asks the
/// theme nothing meanwhile (Qt's icon loader is not thread-safe): no theme icon made, drawn or asked about, no menu,
/// dialog or style icon made.
IconThemeAnswers LookUpIconTheme();

/// The icons of ProgramIcon() take the answers instead of asking the theme themselves, each waiting for them if it is
/// drawn before they are ready. An answer that never comes (the lookup failed) leaves each icon to ask for itself.
void UseIconThemeAnswers(std::shared_future<IconThemeAnswers> answers);
