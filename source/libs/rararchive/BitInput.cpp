#include "libs/rararchive/BitInput.h"

#include <cstring>

namespace rararchive {

BitInput::BitInput(PackedSource& source) : source_(source)
{
    refill();
}

void BitInput::refill()
{
    std::size_t left = end_ - pos_;
    std::memmove(buffer_.data(), buffer_.data() + pos_, left);
    pos_ = 0;
    end_ = left;
    while (end_ < kCapacity && !sourceDone_) {
        std::size_t got = source_.read(buffer_.data() + end_, kCapacity - end_);
        if (got == 0)
            sourceDone_ = true;
        end_ += got;
    }
    // Stale bytes behind the data would otherwise show through peekWord at the very end.
    std::memset(buffer_.data() + end_, 0, buffer_.size() - end_);
}

void BitInput::markOverrun()
{
    overrun_ = true;
    pos_ = end_;
    bitPos_ = 0;
}

} // namespace rararchive
