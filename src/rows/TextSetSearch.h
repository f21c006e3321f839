#pragma once

#include <QStringList>

#include <memory>
#include <string_view>
#include <vector>

namespace strandel {

class TextSetSearch {
public:
    TextSetSearch(const QStringList& items, Qt::CaseSensitivity sensitivity);
    ~TextSetSearch();
    class Scratch {
    public:
        virtual ~Scratch() = default;
    };
    std::unique_ptr<Scratch> makeScratch() const;
    size_t findFirst(std::string_view text, size_t from, Scratch& scratch) const;
    void findItems(std::string_view line, std::vector<int>& found, Scratch& scratch) const;
    bool hasEmptyItem() const;
    bool anyItemHoldsLineBreak() const;

private:
    QStringList items_;
    Qt::CaseSensitivity sensitivity_;
};

} // namespace strandel
