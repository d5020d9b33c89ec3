#pragma once
// Points the user's config folder (and so the settings store) at another folder for one test.
#include <QByteArray>
#include <QString>

namespace orma::test {

class TConfigHome {
public:
    explicit TConfigHome(const QString& folder) : previous_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", folder.toLocal8Bit());
    }
    ~TConfigHome() { qputenv("XDG_CONFIG_HOME", previous_); }
    TConfigHome(const TConfigHome&) = delete;
    TConfigHome& operator=(const TConfigHome&) = delete;

private:
    QByteArray previous_;
};

} // namespace orma::test
