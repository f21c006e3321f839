#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

namespace strandel {

class LiteralSearch {
public:
    LiteralSearch(QStringView needle, Qt::CaseSensitivity sensitivity);
    struct Match {
        size_t at = 0;
        size_t length = 0;
    };
    std::optional<Match> find(std::string_view haystack, size_t from = 0) const;
    bool isEmpty() const { return needle_.isEmpty(); }

private:
    QString needle_;
    Qt::CaseSensitivity sensitivity_;
};

} // namespace strandel
