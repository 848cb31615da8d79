// A Qt generic plugin that end-to-end tests load into the real program, so that they find its
// items by objectName as the view tests do, and then press them with real input (xdotool):
//
//   QT_PLUGIN_PATH=<build>/test-plugins QT_QPA_GENERIC_PLUGINS=vuroprobe:<socket path> vuro
//
// It listens on the local socket and answers each line "item <objectName>" with one line of JSON
// about the first item of that name in any window: {"found":true,"visible":true,"x":…,"y":…,
// "width":…,"height":…,"text":…} in global (screen) coordinates, or {"found":false}. Nothing of
// it is part of the program.
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_item(child, name)) return found;
    return nullptr;
}

QJsonObject describe(const QString& name) {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isVisible()) continue;
        QQuickItem* item = find_item(quick->contentItem(), name);
        if (!item) continue;
        const QPointF top_left = item->mapToGlobal(QPointF(0, 0));
        QJsonObject out{{"found", true},
                        {"visible", item->isVisible() && item->opacity() > 0},
                        {"x", top_left.x()},
                        {"y", top_left.y()},
                        {"width", item->width()},
                        {"height", item->height()},
                        {"focused", item->hasActiveFocus()}};
        const QVariant text = item->property("text");
        if (text.isValid()) out.insert("text", text.toString());
        return out;
    }
    return {{"found", false}};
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
                        if (line.startsWith(QLatin1String("item "))) answer = describe(line.mid(5));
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
