#include "CLogInfo.h"

#include <QDir>

#include <log4cxx/fileappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include <mutex>

namespace {

std::once_flag g_configureOnce;

log4cxx::LoggerPtr rootLogger()
{
    return log4cxx::Logger::getRootLogger();
}

// The TTCC line: date, thread, level, logger, nested context, message.
const char *const kTtccPattern = "%d{ISO8601} [%t] %-5p %c %x - %m%n";

} // namespace

CLogInfo::CLogInfo() = default;

// The appender and layout live until the process ends; nothing is removed here.
CLogInfo::~CLogInfo() = default;

QString CLogInfo::logFilePath()
{
    return QStringLiteral("log/interface.log");
}

void CLogInfo::ensureConfigured()
{
    std::call_once(g_configureOnce, [] {
        log4cxx::LoggerPtr root = rootLogger();
        root->removeAllAppenders();

        // log4cxx creates missing folders itself, but do it here too so a read-only
        // working folder fails in one known place.
        QDir().mkpath(QStringLiteral("log"));

        auto layout = std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR(kTtccPattern));
        auto appender = std::make_shared<log4cxx::FileAppender>();
        appender->setName(LOG4CXX_STR("FileAppender"));
        appender->setFile(logFilePath().toStdString());
        appender->setAppend(true);
        appender->setLayout(layout);
        log4cxx::helpers::Pool pool;
        appender->activateOptions(pool);
        root->addAppender(appender);
    });
}

void CLogInfo::debug(const QString &text)
{
    ensureConfigured();
    log4cxx::LoggerPtr root = rootLogger();
    if (root->isDebugEnabled())
        root->forcedLog(log4cxx::Level::getDebug(), text.toStdString());
}

void CLogInfo::info(const QString &text)
{
    ensureConfigured();
    log4cxx::LoggerPtr root = rootLogger();
    if (root->isInfoEnabled())
        root->forcedLog(log4cxx::Level::getInfo(), text.toStdString());
}

void CLogInfo::warn(const QString &text)
{
    ensureConfigured();
    log4cxx::LoggerPtr root = rootLogger();
    if (root->isWarnEnabled())
        root->forcedLog(log4cxx::Level::getWarn(), text.toStdString());
}

// G_LogInfo is defined with the other globals (Globals.cpp), in their order of construction.
