// The vellumine executable: sets up the application and opens its window.
#include <QApplication>
#include <QMainWindow>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumine"));
    QApplication::setOrganizationName(QStringLiteral("Vellumine"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vellumine"));
    auto* label = new QLabel(QStringLiteral("Library"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
