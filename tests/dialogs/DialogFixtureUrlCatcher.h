/*
 * Collects http and https links opened through QDesktopServices in urls, in order of arrival,
 * instead of letting a browser start. The handlers are registered for the object's lifetime.
 */
#ifndef DIALOGFIXTUREURLCATCHER_H
#define DIALOGFIXTUREURLCATCHER_H

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

// Catches what a dialog hands to the desktop's browser.
class DialogFixtureUrlCatcher : public QObject
{
    Q_OBJECT
public:
    DialogFixtureUrlCatcher()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~DialogFixtureUrlCatcher() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;
public slots:
    // Called by name through Qt's meta-object system, so renaming it means changing the string in
    // the constructor.
    void open(const QUrl &url) { urls << url; }
};

#endif // DIALOGFIXTUREURLCATCHER_H
