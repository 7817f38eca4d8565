#pragma once
// Whether a shared library is loaded in this process, by the start of its file name.
#include <cstring>
#include <link.h>

namespace kvtest {

inline bool libraryLoaded(const char *namePrefix)
{
    struct Search {
        const char *prefix;
        bool found;
    } search{namePrefix, false};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            const char *slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
            const char *base = slash ? slash + 1 : info->dlpi_name;
            if (base && std::strncmp(base, s->prefix, std::strlen(s->prefix)) == 0)
                s->found = true;
            return s->found ? 1 : 0;
        },
        &search);
    return search.found;
}

} // namespace kvtest
