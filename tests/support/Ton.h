/*
 * Builds the samples first and the header second, because the header states the sample bytes'
 * length, then hands both to schreibe as one block.
 */
#pragma once
// A tone as a sound file: 16-bit mono PCM at 8 kHz, 440 Hz.
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>

#include <cmath>

#include "support/TestSupport.h"

namespace testhilfe {

inline void wavSchreiben(const QString& pfad, int millisekunden) {
    // The product must fit an int, so at most 268435 ms; 250 ms gives 2000 samples.
    const int rate = 8000, proben = rate * millisekunden / 1000;
    QByteArray pcm;
    QDataStream d(&pcm, QIODevice::WriteOnly);
    d.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < proben; ++i) d << qint16(8000 * std::sin(i * 2 * M_PI * 440 / rate));
    QByteArray kopf;
    QDataStream k(&kopf, QIODevice::WriteOnly);
    k.setByteOrder(QDataStream::LittleEndian);
    k.writeRawData("RIFF", 4);
    // Counts the bytes after this field: 4 for WAVE, 24 format chunk, 8 data header, then samples.
    k << quint32(36 + pcm.size());
    k.writeRawData("WAVEfmt ", 8);
    k << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    k.writeRawData("data", 4);
    k << quint32(pcm.size());
    schreibe(pfad, kopf + pcm);
}

}  // namespace testhilfe
