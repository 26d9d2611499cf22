#include "app/toolicons.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

namespace {

// Draws the picture at each size when a button first asks for it, rather than at every
// size when the window is made (most are never shown at more than one size), and not
// scaled from another size, so the thin lines stay sharp on a screen of any scale.
class ToolIconEngine : public QIconEngine {
public:
    explicit ToolIconEngine(QString fileName) : fileName_(std::move(fileName)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const quint64 key = (quint64(size.width()) << 32) | (quint64(size.height()) << 8) | quint64(mode);
        if (const auto found = drawn_.constFind(key); found != drawn_.constEnd())
            return *found;
        QPixmap pixmap;
        if (mode != QIcon::Normal) {
            // A disabled or selected button shows the picture the way the style shows any
            // other picture in that state, made from the normal picture of that size.
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, this->pixmap(size, QIcon::Normal, state),
                                                                &option);
        } else {
            pixmap = QPixmap(size);
            pixmap.fill(Qt::transparent);
            if (!size.isEmpty()) {
                QSvgRenderer renderer(fileName_);
                QPainter painter(&pixmap);
                renderer.render(&painter);
            }
        }
        drawn_.insert(key, pixmap);
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * scale, mode, state);
        drawn.setDevicePixelRatio(scale);
        painter->drawPixmap(rect, drawn);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = qMin(size.width(), size.height());
        return QSize(side, side);
    }

    QIconEngine* clone() const override { return new ToolIconEngine(fileName_); }
    QString key() const override { return QStringLiteral("ToolIconEngine"); }

private:
    QString fileName_;
    QHash<quint64, QPixmap> drawn_;
};

} // namespace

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
    const QString fileName = QStringLiteral(":/icons/%1.svg").arg(name);
    if (!QFile::exists(fileName))
        return QIcon();
    const QIcon icon(new ToolIconEngine(fileName));
    made.insert(name, icon);
    return icon;
}
