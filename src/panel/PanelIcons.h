#pragma once

#include <QIcon>
#include <QString>

// Icons the window shows before anything else: the panel's folder and file icons and the
// images of the menus and tool bar. A decoded icon costs the start-up in every size it has, so
// these read an image only when it is first drawn, each size on its own.

// The style's icons for a folder and a file, as QFileIconProvider gives them.
const QIcon& folderIcon();
const QIcon& fileIcon();

// The image at a path (a resource), read when first drawn; one shared icon for each path.
QIcon imageIcon(const QString& path);
