#ifndef CREATEFIXTURE_H
#define CREATEFIXTURE_H

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QString>

#include <cstddef>

// Catches what a dialog hands to the desktop's browser.
class CreateFixtureUrlCatcher : public QObject
{
    Q_OBJECT
public:
    CreateFixtureUrlCatcher()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~CreateFixtureUrlCatcher() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// UTF-16 text of a request's label field, up to its zero.
template <size_t N>
QString createFixtureLabel(const char16_t (&units)[N])
{
    size_t n = 0;
    while (n < N && units[n] != 0)
        ++n;
    return QString::fromUtf16(units, int(n));
}

#endif // CREATEFIXTURE_H
