#include "Foundation/PackageFile.h"

#include <unzip.h>

#include <climits>
#include <cstring>
#include <vector>

#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Package.h"
#include "Foundation/String.h"

namespace Veltrane
{
    namespace
    {
        constexpr std::array<unsigned int, 256> MakeCrcTable()
        {
            std::array<unsigned int, 256> table{};
            for (unsigned int n = 0; n < 256; ++n)
            {
                unsigned int value = n;
                for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
                table[n] = value;
            }
            return table;
        }

        const int CaseSensitive = 1;

        // Reads the information of the archive's current record; true when the record
        // is stored under the name, which ends at a NUL as the package's index took it.
        bool CurrentRecordIsNamed(unzFile archive, const std::string& name, unz_file_info& info)
        {
            std::vector<char> stored(name.size() + 1, '\0');
            if (unzGetCurrentFileInfo(archive, &info, stored.data(), static_cast<uLong>(stored.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
            {
                return false;
            }
            return info.size_filename >= name.size() && std::memcmp(stored.data(), name.data(), name.size()) == 0 &&
                   (info.size_filename == name.size() || stored[name.size()] == '\0');
        }

        // Goes to the entry's record in its open archive and reads its information.
        bool FindRecord(PackageFile& entry, unz_file_info& info)
        {
            unzFile archive = entry.package->archive;
            const std::string& name = entry.name;
            unz_file_pos record = {entry.directoryoffset, entry.number};
            if (unzGoToFilePos(archive, &record) == UNZ_OK && CurrentRecordIsNamed(archive, name, info)) return true;
            // The package was written over since it was mounted, and another record, or
            // none, stands where this entry's stood. The entry is looked for by its name
            // instead, and found there from then on; one no longer stored reads as missing.
            if (unzLocateFile(archive, name.c_str(), CaseSensitive) != UNZ_OK || !CurrentRecordIsNamed(archive, name, info) ||
                unzGetFilePos(archive, &record) != UNZ_OK)
            {
                return false;
            }
            entry.directoryoffset = record.pos_in_zip_directory;
            entry.number = record.num_of_file;
            return true;
        }

        // The sizes in an entry's header are outside data: an entry announcing more than
        // a bank can hold, or more than its stored or deflated bytes can give, is damaged
        // and must not size an allocation.
        bool PlausibleSize(const unz_file_info& info)
        {
            if (info.uncompressed_size > static_cast<uLong>(INT_MAX)) return false;
            if (info.compression_method == 0) return info.uncompressed_size <= info.compressed_size;
            if (info.compression_method != Z_DEFLATED) return true;
            return info.uncompressed_size <= static_cast<uLong>(Bank::MaxInflateRatio) * info.compressed_size;
        }

        // The traditional zip encryption. Debian's minizip is built without its
        // decryption, so encrypted entries are read raw and deciphered here.
        class ZipCipher
        {
        public:
            explicit ZipCipher(const std::string& password)
            {
                for (const char character : password) Update(static_cast<unsigned char>(character));
            }

            void Decrypt(std::vector<unsigned char>& bytes)
            {
                for (unsigned char& byte : bytes)
                {
                    const unsigned int temp = (keys[2] & 0xFFFF) | 2;
                    byte = static_cast<unsigned char>(byte ^ (((temp * (temp ^ 1)) >> 8) & 0xFF));
                    Update(byte);
                }
            }

        private:
            unsigned int keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};

            static unsigned int Crc(const unsigned int value, const unsigned char byte)
            {
                return PackageFile::crcTable[(value ^ byte) & 0xFF] ^ (value >> 8);
            }

            void Update(const unsigned char byte)
            {
                keys[0] = Crc(keys[0], byte);
                keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
                keys[2] = Crc(keys[2], static_cast<unsigned char>(keys[1] >> 24));
            }
        };

        const int EncryptionHeaderSize = 12;

        // Reads the open entry's stored bytes as they arrive, so that a size in the
        // header never decides how much memory is taken.
        bool ReadRaw(unzFile archive, std::vector<unsigned char>& bytes)
        {
            unsigned char chunk[65536];
            for (;;)
            {
                const int read = unzReadCurrentFile(archive, chunk, sizeof(chunk));
                if (read < 0) return false;
                if (read == 0) return true;
                bytes.insert(bytes.end(), chunk, chunk + read);
            }
        }

        // Fills the whole bank from the entry's plain stored or deflated bytes.
        bool Expand(const int method, const unsigned char* data, const size_t length, Bank& bank)
        {
            if (method == 0)
            {
                if (length != static_cast<size_t>(bank.size)) return false;
                if (length > 0) std::memcpy(bank.buf, data, length);
                return true;
            }
            if (method != Z_DEFLATED) return false;
            z_stream stream;
            std::memset(&stream, 0, sizeof(stream));
            if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
            unsigned char none = 0;
            stream.next_in = length > 0 ? const_cast<unsigned char*>(data) : &none;
            stream.avail_in = static_cast<uInt>(length);
            stream.next_out = reinterpret_cast<Bytef*>(bank.buf ? bank.buf : reinterpret_cast<char*>(&none));
            stream.avail_out = static_cast<uInt>(bank.size);
            const int result = inflate(&stream, Z_FINISH);
            const bool filled = stream.total_out == static_cast<uLong>(bank.size) && (result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR);
            inflateEnd(&stream);
            return filled;
        }

        Bank* ReadEncrypted(unzFile archive, const unz_file_info& info, const std::string& password)
        {
            int method = 0;
            int level = 0;
            if (unzOpenCurrentFile2(archive, &method, &level, 1) != UNZ_OK) return nullptr;
            std::vector<unsigned char> bytes;
            const bool complete = ReadRaw(archive, bytes);
            unzCloseCurrentFile(archive);
            if (!complete || bytes.size() < static_cast<size_t>(EncryptionHeaderSize)) return nullptr;
            ZipCipher(password).Decrypt(bytes);
            Bank* const bank = Bank::Create(static_cast<int>(info.uncompressed_size));
            // The checksum test minizip makes when it closes an entry it has deciphered.
            if (!Expand(method, bytes.data() + EncryptionHeaderSize, bytes.size() - EncryptionHeaderSize, *bank) ||
                PackageFile::getcrc(bank->buf, bank->size) != info.crc)
            {
                delete bank;
                return nullptr;
            }
            return bank;
        }

        Bank* ReadPlain(unzFile archive, const unz_file_info& info)
        {
            if (unzOpenCurrentFile(archive) != UNZ_OK) return nullptr;
            const int size = static_cast<int>(info.uncompressed_size);
            Bank* const bank = Bank::Create(size);
            const int read = size > 0 ? unzReadCurrentFile(archive, bank->buf, static_cast<unsigned>(size)) : 0;
            if (read != size)
            {
                unzCloseCurrentFile(archive);
                delete bank;
                return nullptr;
            }
            // A damaged entry inflates to the right length with the wrong bytes; only
            // the checksum minizip tests on closing tells.
            if (unzCloseCurrentFile(archive) == UNZ_CRCERROR)
            {
                delete bank;
                return nullptr;
            }
            return bank;
        }
    }

    const std::array<unsigned int, 256> PackageFile::crcTable = MakeCrcTable();

    PackageFile::PackageFile(Package* package, const int type, const std::string& name)
        : package(package), type(type), name(name)
    {
    }

    PackageFile::~PackageFile()
    {
        const auto found = PackageMap__.find(String::Lower(fullpath));
        if (found != PackageMap__.end() && found->second == this) PackageMap__.erase(found);
    }

    PackageFile* PackageFile::Find(const std::string& path)
    {
        if (path.empty()) return nullptr;
        const auto found = PackageMap__.find(String::Lower(path));
        return found == PackageMap__.end() ? nullptr : found->second;
    }

    unsigned int PackageFile::getcrc(const char* data, const int length)
    {
        unsigned int value = 0xFFFFFFFFu;
        for (int i = 0; i < length; ++i) value = (value >> 8) ^ crcTable[(value ^ static_cast<unsigned char>(data[i])) & 255];
        return ~value;
    }

    Stream* PackageFile::Read()
    {
        if (!package || !package->archive || type != FileSystem::File) return nullptr;
        unz_file_info info;
        if (!FindRecord(*this, info) || !PlausibleSize(info)) return nullptr;
        unzFile archive = package->archive;
        const bool encrypted = (info.flag & 1) != 0;
        Bank* const bank = encrypted ? ReadEncrypted(archive, info, package->password) : ReadPlain(archive, info);
        if (!bank) return nullptr;
        if (encrypted && !package->verified)
        {
            if (getcrc(bank->buf, bank->size) != info.crc)
            {
                delete bank;
                return nullptr;
            }
            if (info.uncompressed_size > 100) package->verified = true;
        }
        return BankStream::Create(bank, true);
    }
}
