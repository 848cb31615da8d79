// A Qt generic plugin that end-to-end tests load into the real program, so that they find its
// items by objectName as the view tests do, and then press them with real input (xdotool):
//
//   QT_PLUGIN_PATH=<build>/test-plugins QT_QPA_GENERIC_PLUGINS=vuroprobe:<socket path> vuro
//
// It listens on the local socket and answers each line with one line of JSON:
//
//   item <name>[/<name>…]   the first item of that name in any window, a visible one before a
//                           hidden one; with "/", each name is looked for inside the item found
//                           for the one before it. {"found":true,"name":…,"visible":…,"x":…,
//                           "y":…,"width":…,"height":…,"focused":…,"text":…,"ancestors":[…]}
//                           in screen pixels (the window's device pixel ratio applied), or
//                           {"found":false}. "ancestors" are the named items around it, innermost
//                           first.
//   items [<name>/…]<prefix> {"items":[…]}: every visible item whose name begins with the
//                           prefix (inside the named item, when one is given), described as
//                           above, in tree order.
//
// Nothing of it is part of the program.
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

namespace {

QList<QQuickWindow*> shown_windows() {
    QList<QQuickWindow*> out;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick && quick->isVisible()) out.append(quick);
    }
    return out;
}

// Every item below `item` (itself included) in tree order, until `visit` says stop.
bool walk(QQuickItem* item, const std::function<bool(QQuickItem*)>& visit) {
    if (!item) return true;
    if (!visit(item)) return false;
    for (QQuickItem* child : item->childItems())
        if (!walk(child, visit)) return false;
    return true;
}

QQuickItem* find_in(QQuickItem* root, const QString& name) {
    QQuickItem* hidden = nullptr;
    QQuickItem* shown = nullptr;
    walk(root, [&](QQuickItem* item) {
        if (item->objectName() != name) return true;
        if (item->isVisible()) {
            shown = item;
            return false;
        }
        if (!hidden) hidden = item;
        return true;
    });
    return shown ? shown : hidden;
}

QJsonObject describe(QQuickItem* item) {
    const qreal ratio = item->window() ? item->window()->devicePixelRatio() : 1.0;
    const QPointF top_left = item->mapToGlobal(QPointF(0, 0));
    QJsonArray ancestors;
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (!up->objectName().isEmpty()) ancestors.append(up->objectName());
    QJsonObject out{{"found", true},
                    {"name", item->objectName()},
                    {"visible", item->isVisible() && item->opacity() > 0},
                    {"enabled", item->isEnabled()},
                    {"x", top_left.x() * ratio},
                    {"y", top_left.y() * ratio},
                    {"width", item->width() * ratio},
                    {"height", item->height() * ratio},
                    {"focused", item->hasActiveFocus()},
                    {"ancestors", ancestors}};
    const QVariant text = item->property("text");
    if (text.isValid()) out.insert("text", text.toString());
    return out;
}

QJsonObject item_answer(const QString& path) {
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (names.isEmpty()) return {{"found", false}};
    QQuickItem* hidden = nullptr;
    for (QQuickWindow* window : shown_windows()) {
        QQuickItem* item = window->contentItem();
        for (const QString& name : names) {
            item = find_in(item, name);
            if (!item) break;
        }
        if (item && item->isVisible()) return describe(item);
        if (item && !hidden) hidden = item;
    }
    return hidden ? describe(hidden) : QJsonObject{{"found", false}};
}

QJsonObject items_answer(const QString& path) {
    const QString scope = path.section(QLatin1Char('/'), 0, -2);
    const QString prefix = path.section(QLatin1Char('/'), -1);
    QJsonArray items;
    for (QQuickWindow* window : shown_windows()) {
        QQuickItem* root = window->contentItem();
        for (const QString& name : scope.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            if (root) root = find_in(root, name);
        walk(root, [&](QQuickItem* item) {
            if (!item->isVisible()) return true;
            if (item->objectName().startsWith(prefix)) items.append(describe(item));
            return true;
        });
    }
    return {{"items", items}};
}

class Probe final : public QObject {
public:
    explicit Probe(const QString& path) {
        QLocalServer::removeServer(path);
        server_.listen(path);
        connect(&server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                    while (socket->canReadLine()) {
                        const QString line = QString::fromUtf8(socket->readLine()).trimmed();
                        QJsonObject answer{{"error", "unknown command"}};
                        if (line.startsWith(QLatin1String("item "))) answer = item_answer(line.mid(5));
                        else if (line.startsWith(QLatin1String("items "))) answer = items_answer(line.mid(6));
                        socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
                        socket->flush();
                    }
                });
            }
        });
    }

private:
    QLocalServer server_;
};

}  // namespace

class ItemProbePlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "item_probe.json")
public:
    QObject* create(const QString& key, const QString& socket_path) override {
        if (key.compare(QLatin1String("vuroprobe"), Qt::CaseInsensitive) != 0 || socket_path.isEmpty()) return nullptr;
        return new Probe(socket_path);
    }
};

#include "item_probe.moc"
