/*
 * Reads this program's accessibility tree and focus events through a Python client that runs as a
 * separate process and is given this program's process ID. Tree() runs one client to its end and
 * parses a single JSON object, while Listen() keeps another running whose output ReadEvents()
 * turns line by line into entries of focused_. The waiting methods look only at that list, so
 * Listen() has to come first.
 */
#include "tests/e2e/ScreenReader.h"

#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace orma::test {
namespace {

constexpr int kClientTimeoutMs = 60000;
// The time limit holds for each read, so TreeOnce() can take up to 20 times 60 seconds.
constexpr int kTreeAttempts = 20;

QStringList ReaderArguments(const char* mode) {
    return {QStringLiteral(ORMA_ATSPI_READER), QString::fromLatin1(mode),
            QString::number(QCoreApplication::applicationPid())};
}

// Recurses through the children. A missing key gives an empty string or list, so an empty object
// becomes an accessible with nothing in it.
TAccessible FromJson(const QJsonObject& object) {
    TAccessible accessible{object[QLatin1String("role")].toString(),
                           object[QLatin1String("name")].toString(),
                           object[QLatin1String("description")].toString(),
                           {},
                           {}};
    for (const QJsonValue state : object[QLatin1String("states")].toArray())
        accessible.states << state.toString();
    for (const QJsonValue child : object[QLatin1String("children")].toArray())
        accessible.children << FromJson(child.toObject());
    return accessible;
}

// Parents come before their children. The pointers refer into the tree itself and hold only while
// it lives unchanged.
void CollectAll(const TAccessible& accessible, QList<const TAccessible*>& all) {
    all << &accessible;
    for (const TAccessible& child : accessible.children)
        CollectAll(child, all);
}

} // namespace

QList<const TAccessible*> TAccessible::All() const {
    QList<const TAccessible*> all;
    CollectAll(*this, all);
    return all;
}

// Both role and name must match exactly; of several matches the first in All()'s order wins.
const TAccessible* TAccessible::Find(const QString& wantedRole, const QString& wantedName) const {
    for (const TAccessible* accessible : All())
        if (accessible->role == wantedRole && accessible->name == wantedName)
            return accessible;
    return nullptr;
}

TScreenReader::TScreenReader() = default;

TScreenReader::~TScreenReader() {
    if (listener_) {
        // Ends the client's standard input, then gives it time to finish before it is killed.
        listener_->closeWriteChannel();
        if (!listener_->waitForFinished(kClientTimeoutMs))
            listener_->kill();
    }
}

TAccessible TScreenReader::Tree() const {
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QStringLiteral("/usr/bin/python3"), ReaderArguments("tree"));
    // The client asks this program for every object: its event loop must answer meanwhile.
    if (!test::WaitFor([&] { return client.state() == QProcess::NotRunning; }, kClientTimeoutMs)) {
        client.kill();
        ADD_FAILURE() << "the screen-reader client did not finish reading the tree";
        return {};
    }
    const QJsonDocument tree = QJsonDocument::fromJson(client.readAllStandardOutput());
    // A failed expectation does not return, so the caller then gets an empty accessible.
    EXPECT_TRUE(client.exitCode() == 0 && tree.isObject()) << "the screen-reader client failed";
    return FromJson(tree.object());
}

TAccessible TScreenReader::TreeOnce(const std::function<bool(const TAccessible&)>& found) const {
    TAccessible tree;
    for (int attempt = 0; attempt < kTreeAttempts; ++attempt) {
        tree = Tree();
        if (found(tree))
            break;
    }
    // This is the last tree read even if found() accepted none, so the caller must still check it.
    return tree;
}

void TScreenReader::Listen() {
    listener_ = std::make_unique<QProcess>();
    listener_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(listener_.get(), &QProcess::readyReadStandardOutput, [this] { ReadEvents(); });
    listener_->start(QStringLiteral("/usr/bin/python3"), ReaderArguments("events"));
    // The wait also stops when the client exits early, which is why listening_ is checked again
    // below.
    const bool ready = test::WaitFor([&] { return listening_ || listener_->state() == QProcess::NotRunning; },
                                     kClientTimeoutMs);
    ASSERT_TRUE(ready && listening_) << "the screen-reader client did not listen";
}

void TScreenReader::ReadEvents() {
    pending_ += listener_->readAllStandardOutput();
    // Output may arrive cut mid-line: after one full line and half of another, one entry is added
    // and the half stays in pending_.
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QJsonDocument line = QJsonDocument::fromJson(pending_.left(end));
        pending_.remove(0, end + 1);
        if (line.isObject())
            focused_ << FromJson(line.object());
        else
            listening_ = true; // the client's "ready"
    }
}

const QList<TAccessible>& TScreenReader::Focused() {
    // Takes in output that has already arrived. The returned list keeps growing as later events
    // are read.
    QCoreApplication::processEvents();
    return focused_;
}

// The result counts from the list's start, not from "from": a match at 5 returns 5, and passing 6
// searches on.
std::optional<qsizetype> TScreenReader::WaitForFocusSaying(const QString& text, qsizetype from) {
    std::optional<qsizetype> saying;
    (void)test::WaitFor(
        [&] {
            for (qsizetype at = from; at < focused_.size(); ++at)
                if (focused_[at].name.contains(text) || focused_[at].description.contains(text)) {
                    saying = at;
                    return true;
                }
            return false;
        },
        kClientTimeoutMs);
    return saying;
}

bool TScreenReader::WaitForMoreThan(qsizetype count) {
    return test::WaitFor([&] { return focused_.size() > count; }, kClientTimeoutMs);
}

} // namespace orma::test
