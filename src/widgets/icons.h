#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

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
