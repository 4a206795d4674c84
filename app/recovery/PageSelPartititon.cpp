/*
 * Supplies the texts for the shared disk selection page. QT_TR_NOOP only marks them for
 * translation under this class, so they are passed on untranslated together with the class name.
 */
#include "PageSelPartititon.h"

PageSelPartititon::PageSelPartititon(const Disks &disks, QWidget *parent)
    : CDiskSelectPage(disks, parent, staticMetaObject.className(),
                      {QT_TR_NOOP("Where to Recover"),
                       QT_TR_NOOP("Which unallocated space do you want to recover lost partition from?"),
                       QT_TR_NOOP("Please select the unallocated space which you want to search."),
                       QT_TR_NOOP("Click Next to select search mode, or click Cancel to exit.")},
                      false)
{
}

PageSelPartititon::~PageSelPartititon() = default;
