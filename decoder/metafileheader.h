#pragma once
// Checks the bytes of a Windows metafile before any metafile library sees them: the header's
// fields and every record's size must agree with the file, and the records must end with an end
// record inside it. The libraries trust these sizes, so a file that lies about them would make
// them read past their buffer or allocate whatever the header asks for.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct MetafileCheck {
    QString problem;          // empty when the library may be given the bytes
    qint64 width = 0;         // the picture's size at 96 pixels per inch as the header declares it;
    qint64 height = 0;        // 0 × 0 when only playing the records tells (a WMF without placement)
    qsizetype length = 0;     // the bytes that belong to the metafile, end record included
};

// Enhanced metafiles (EMF): header record, declared length and record count, record sizes.
MetafileCheck CheckEnhancedMetafile(QByteArrayView data);
// Windows metafiles (WMF), with or without the placeable header in front.
MetafileCheck CheckWindowsMetafile(QByteArrayView data);

// The first length bytes followed by zeros, for a library that looks a few bytes past a record.
QByteArray PaddedMetafileCopy(QByteArrayView data, qsizetype length);
