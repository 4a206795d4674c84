#include "CLogInfo.h"

#include <QApplication>
#include <QLabel>

// A placeholder entry until start-up lands: shows that the program and its pictures build.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    G_LogInfo.info(QStringLiteral("main() start"));
    QLabel label(QStringLiteral("Tessary"));
    label.setPixmap(QPixmap(QStringLiteral(":/images/startup.png")));
    label.show();
    return app.exec();
}
