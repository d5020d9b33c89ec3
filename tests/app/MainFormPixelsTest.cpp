// The main window, pixel for pixel, against pictures of it taken before the library's controls learnt
// palettes, style sheets and right-to-left text: none of that may change how the program looks.
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "orma/env/ov_Scale.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace orma {
namespace {

// With ORMA_WRITE_REFERENCE_PICTURES naming a folder, the pictures are written there instead of compared.
constexpr const char* kWriteVariable = "ORMA_WRITE_REFERENCE_PICTURES";

QImage PictureAt(int dpi) {
    const TScreenDpiFunction previous = SetScreenDpiFunction([dpi] { return dpi; });
    ReleaseMainScaler();
    QImage picture;
    {
        const auto form = TForm55::Create();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // No caret: whether it shows depends on the moment of the picture.
        form->Edit1->clearFocus();
        QCoreApplication::processEvents();
        picture = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    SetScreenDpiFunction(previous);
    ReleaseMainScaler();
    return picture;
}

class MainFormPixels : public ::testing::TestWithParam<int> {};

TEST_P(MainFormPixels, MatchTheReferencePicture) {
    const int percent = GetParam();
    const QImage picture = PictureAt(percent * 96 / 100);
    const QString name = QStringLiteral("main-window-%1.png").arg(percent);
    if (qEnvironmentVariableIsSet(kWriteVariable)) {
        ASSERT_TRUE(picture.save(qEnvironmentVariable(kWriteVariable) + QLatin1Char('/') + name));
        GTEST_SKIP() << "written, not compared";
    }
    const QImage reference =
        QImage(QStringLiteral(":/reference/") + name).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull()) << name.toStdString();
    ASSERT_EQ(picture.size(), reference.size());
    int differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != reference.pixel(x, y) && differing++ == 0)
                first = {x, y};
    if (differing > 0)
        picture.save(test::TempFolder() + QLatin1Char('/') + name);
    EXPECT_EQ(differing, 0) << "first at " << first.x() << "," << first.y();
}

INSTANTIATE_TEST_SUITE_P(Scales, MainFormPixels, ::testing::Values(100, 150));

} // namespace
} // namespace orma
