#pragma once
// A screen reader's view of this test program: its accessible tree and the objects that take the
// focus, read over the AT-SPI bus by a separate client (tests/e2e/atspi-reader.py, on pyatspi, as
// Orca reads it). Needs the accessibility bus that tests/support/launch-test.sh --accessibility-bus
// starts. The program's event loop must run while the client asks, so every wait here runs it.
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <functional>
#include <memory>
#include <optional>

namespace orma::test {

// One accessible object as the client saw it.
struct TAccessible {
    QString role;
    QString name;
    QString description;
    QStringList states; // focused, focusable, showing, visible
    QList<TAccessible> children;

    [[nodiscard]] bool Has(const char* state) const { return states.contains(QLatin1String(state)); }
    // This object and every one below it, depth first.
    [[nodiscard]] QList<const TAccessible*> All() const;
    // The first object at or below this one with that role whose name is name.
    [[nodiscard]] const TAccessible* Find(const QString& role, const QString& name) const;
};

class TScreenReader {
public:
    TScreenReader();
    ~TScreenReader();
    TScreenReader(const TScreenReader&) = delete;
    TScreenReader& operator=(const TScreenReader&) = delete;

    // The program's accessible tree as it is now.
    [[nodiscard]] TAccessible Tree() const;
    // The tree once found says it holds what is looked for (the web engine builds its part lazily).
    [[nodiscard]] TAccessible TreeOnce(const std::function<bool(const TAccessible&)>& found) const;

    // Starts noting every object that takes the focus; returns once the client listens.
    void Listen();
    // The objects that took the focus since Listen, in order.
    [[nodiscard]] const QList<TAccessible>& Focused();
    // Waits until an object takes the focus, after the first from of them, whose name or description
    // holds text; returns its place in Focused(), or nothing.
    [[nodiscard]] std::optional<qsizetype> WaitForFocusSaying(const QString& text, qsizetype from = 0);
    // Waits until more than count objects have taken the focus; says whether they did.
    [[nodiscard]] bool WaitForMoreThan(qsizetype count);

private:
    void ReadEvents();

    std::unique_ptr<QProcess> listener_;
    bool listening_ = false;
    QByteArray pending_;
    QList<TAccessible> focused_;
};

} // namespace orma::test
