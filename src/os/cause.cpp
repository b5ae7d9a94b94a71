/*
 * Turns an errno value into a message for the clerk. A fixed table gives Indonesian texts for
 * disk, permission, file and network-server errors, with several codes sharing one text.
 * cause_text puts the system's own strerror text in parentheses after the Indonesian one, so
 * ENOSPC reads "Ruang disk penuh (" plus that text plus ")".
 */
#include "os/cause.h"

#include <cerrno>
#include <cstring>

namespace os {

namespace {

const char* indonesian(int e) {
    switch (e) {
        case ENOSPC: return "Ruang disk penuh";
        case EDQUOT: return "Kuota disk habis";
        case EROFS: return "Disk hanya bisa dibaca";
        case EACCES:
        case EPERM: return "Tidak ada hak akses";
        case ENOENT: return "File atau folder tidak ada";
        case ENOTDIR: return "Bukan folder";
        case EISDIR: return "Sebuah folder, bukan file";
        case EEXIST: return "File sudah ada";
        case EIO: return "Kesalahan baca/tulis disk";
        case EMFILE:
        case ENFILE: return "Terlalu banyak file terbuka";
        case ENOMEM: return "Memori tidak cukup";
        case EBUSY:
        case ETXTBSY: return "File sedang dipakai";
        case EAGAIN: return "Sedang dipakai, coba lagi";
        case EFBIG: return "File terlalu besar";
        case ENAMETOOLONG: return "Nama file terlalu panjang";
        case ESTALE:
        case ENOTCONN:
        case ECONNRESET:
        case ECONNABORTED:
        case EPIPE:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENETDOWN:
        case ENETUNREACH: return "Hubungan ke server terputus";
        case ENOLCK: return "Server tidak dapat mengunci file";
        case ECONNREFUSED: return "Server tidak menjawab";
        case ETIMEDOUT: return "Waktu habis menunggu server";
        case ENODEV:
        case ENXIO: return "Perangkat tidak ada";
        // Unmapped codes return null, and cause_text then gives the system text alone.
        default: return nullptr;
    }
}

}  // namespace

std::string cause_text(int errnum) {
    const std::string sys = std::strerror(errnum);
    const char* id = indonesian(errnum);
    if (!id) return sys;
    return std::string(id) + " (" + sys + ")";
}

}  // namespace os
