/*
 * Walks the node tree of a version block without trusting it. readNode confines each node to its
 * parent's bytes, findChild steps through siblings by their aligned lengths, and queryVersionValue
 * descends from the root one path part at a time. Any length, key or value that would run past its
 * area ends the lookup with nothing.
 */
#include "base/versionquery.h"

#include "base/versionblockwriter.h"

#include <QtEndian>

namespace {

constexpr qsizetype align4(qsizetype offset) { return (offset + 3) & ~qsizetype(3); }

quint16 word(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// One node of the tree, with everything checked to lie inside its parent.
struct Node {
    QString key;
    QByteArrayView value;
    QByteArrayView children;
};

std::optional<Node> readNode(QByteArrayView area)
{
    constexpr qsizetype headerSize = 6;
    if (area.size() < headerSize)
        return std::nullopt;
    const qsizetype length = word(area, 0);
    // A length below the header or beyond the area counts as damage, and rejecting it also keeps
    // findChild from stepping by zero.
    if (length < headerSize || length > area.size())
        return std::nullopt;
    const QByteArrayView bytes = area.first(length);

    Node node;
    qsizetype at = headerSize;
    for (;; at += 2) {
        if (at + 2 > length)
            return std::nullopt;  // key without its terminating zero
        const char16_t c = word(bytes, at);
        if (c == 0)
            break;
        node.key += QChar(c);
    }
    // Clamping means a key ending right at the node's end leaves an empty rest rather than an
    // offset past it.
    at = std::min(align4(at + 2), length);

    const quint16 type = word(bytes, 4);
    // Text nodes count their value in UTF-16 units, so a value length of 9 means 18 bytes.
    const qsizetype valueLength = qsizetype(word(bytes, 2)) * (type == versionblock::textNode ? 2 : 1);
    if (valueLength > length - at)
        return std::nullopt;
    node.value = bytes.sliced(at, valueLength);
    node.children = bytes.sliced(std::min(align4(at + valueLength), length));
    return node;
}

std::optional<Node> findChild(QByteArrayView children, QStringView key)
{
    while (!children.isEmpty()) {
        const std::optional<Node> child = readNode(children);
        if (!child)
            return std::nullopt;
        if (child->key.compare(key, Qt::CaseInsensitive) == 0)
            return child;
        // Siblings start 4-byte aligned: a child of length 30 puts the next one at 32. An offset
        // at or past the end means there are no more siblings.
        const qsizetype next = align4(word(children, 0));
        if (next >= children.size())
            break;
        children = children.sliced(next);
    }
    return std::nullopt;
}

}  // namespace

std::optional<QByteArrayView> queryVersionValue(QByteArrayView block, QStringView path)
{
    std::optional<Node> node = readNode(block);
    // "\StringFileInfo\040904e4\CompanyName" splits into three parts, while "\" gives none and so
    // returns the root's own value, the fixed part.
    for (QStringView part : path.split(u'\\', Qt::SkipEmptyParts)) {
        if (!node)
            break;
        node = findChild(node->children, part);
    }
    if (!node)
        return std::nullopt;
    return node->value;
}

std::optional<QString> queryVersionText(QByteArrayView block, QStringView path)
{
    const std::optional<QByteArrayView> value = queryVersionValue(block, path);
    if (!value)
        return std::nullopt;
    QString text;
    // An odd trailing byte is ignored, and the text stops at the first zero or at the value's end.
    for (qsizetype at = 0; at + 2 <= value->size(); at += 2) {
        const char16_t c = word(*value, at);
        if (c == 0)
            break;
        text += QChar(c);
    }
    return text;
}
