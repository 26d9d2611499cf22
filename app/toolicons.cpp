#include "app/toolicons.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon ToolIcon(const QString& name) {
    // The pictures live in a static library: nothing would pull them in otherwise.
    static const bool resources = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(resources);
    static QHash<QString, QIcon> made;
    if (const auto found = made.constFind(name); found != made.constEnd())
        return *found;
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    if (!renderer.isValid())
        return QIcon();
    // Drawn once at each size rather than scaled from one, so the thin lines stay sharp
    // on a screen of any scale.
    QIcon icon;
    for (const int size : {16, 20, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    made.insert(name, icon);
    return icon;
}
