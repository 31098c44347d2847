#ifndef CATALOGUEROW_H
#define CATALOGUEROW_H

#include <QString>

// One page of the catalogue; id is the page's 1-based place in the page list.
struct CatalogueRow
{
    int id = 0;
    QString path;
    QString filename;
    QString type;
    int resolution = 0;
};

#endif
