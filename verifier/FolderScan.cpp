/*
 * Walks a folder tree beneath a held client folder and stops at the first name or file it refuses,
 * with error set. Each folder is opened beneath client by its relative path and recursed into
 * depth first. At the top level, only executable entries and accepted names are looked at. Files
 * must be per-user files or pass isListed.
 */
#include "verifier/FolderScan.h"

#include "verifier/ManifestRules.h"

bool ScanFolder(const os::HeldFolder& client, const std::string& rel, int depth, const IsListedPath& isListed,
                std::vector<os::HeldFolder>& held, std::string& error) {
    // Depth 0 is the program folder, so a folder 33 levels down fails.
    if (depth > kMaxScanDepth) {
        error = "Demasiadas subcarpetas.";
        return false;
    }
    os::HeldFolder folder;
    if (!folder.OpenBeneath(client, rel)) {
        error = "Carpeta no valida: " + rel;
        return false;
    }
    std::vector<os::HeldFolderEntry> entries;
    const os::ListResult listing = folder.List(entries);
    // The folder joins held even when its listing fails, so the caller keeps every folder that was
    // opened.
    held.push_back(std::move(folder));
    if (listing == os::ListResult::CannotList) {
        error = "No se puede revisar la carpeta: " + rel;
        return false;
    }
    const bool top = rel.empty();
    for (const os::HeldFolderEntry& entry : entries) {
        // At the top level, a non-executable entry is skipped unless its normalised name is a code
        // file or one of the scanned names.
        if (top && !entry.executable) {
            const std::string name = NormalizeManifestPath(entry.name);
            if (!IsCodeFileName(name) && !IsScannedTopLevelName(name)) continue;
        }
        // A name not in normal form is refused as spelled: it would be a second file beside
        // the one every normalised open reaches.
        const std::string child = top ? entry.name : rel + "/" + entry.name;
        // Links are refused whatever they point to, before their kind is considered.
        if (!IsValidManifestPath(child) || entry.kind == os::EntryKind::Link) {
            error = "Ruta no permitida: " + child;
            return false;
        }
        if (entry.kind == os::EntryKind::Folder) {
            // The nested call sets error itself, and its failure ends the whole scan.
            if (!ScanFolder(client, child, depth + 1, isListed, held, error)) return false;
        } else if (!IsPerUserFile(child) && !isListed(child)) {
            error = "Archivo no autorizado: " + child;
            return false;
        }
    }
    // An interrupted listing still has its entries checked first, so a refused entry's error takes
    // precedence.
    if (listing == os::ListResult::Interrupted) {
        error = "Error enumerando: " + rel;
        return false;
    }
    return true;
}
