// All or nothing for routines that write several destination registers one
// after another (key generation, the bit generators, Diffie-Hellman): the
// destinations' contents are saved first, and when the routine fails half way
// (exhausted storage, the system generator) every destination gets its old
// contents back, so the export's -1 means "nothing written". The saved copies
// may be secret (a private value about to be replaced): they are wiped.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "frame/bytes.h"
#include "frame/secure.h"

namespace zelph {

class Rollback {
public:
    // Saves each distinct register once; throws (nothing changed yet) when
    // the copies cannot be made.
    explicit Rollback(std::initializer_list<Bytes*> regs) {
        saved_.reserve(regs.size());
        for (Bytes* r : regs) {
            bool seen = false;
            for (const auto& s : saved_) seen = seen || s.first == r;
            if (!seen) saved_.emplace_back(r, *r);
        }
    }
    Rollback(const Rollback&) = delete;
    Rollback& operator=(const Rollback&) = delete;

    // The routine finished: keep what it wrote.
    void commit() noexcept { committed_ = true; }

    ~Rollback() {
        for (auto& [reg, old] : saved_) {
            if (!committed_) reg->swap(old);  // no allocation: cannot fail
            secure_wipe(old.data(), old.size());
        }
    }

private:
    std::vector<std::pair<Bytes*, Bytes>> saved_;
    bool committed_ = false;
};

// Runs f() (which returns the export's result) with regs saved: all of f's
// writes to them or none.
template <class F>
auto all_or_none(std::initializer_list<Bytes*> regs, F&& f) {
    Rollback undo(regs);
    auto result = f();
    undo.commit();
    return result;
}

}  // namespace zelph
