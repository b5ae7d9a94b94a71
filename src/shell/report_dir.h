#pragma once
// The report work directory and its work files: the directory itself, the workbooks kept
// in the report root, and erasing a report's files whichever way it ends.
#include <string>
#include <string_view>

namespace shell {

// Makes sure the report work directory exists; false (with a message on row 24) when
// it cannot be made.
bool ensure_report_dir();

// Workbooks are kept in the report directory "C:\tmplap" itself, where they stay after
// the program ends (its own work directory under it goes at the next start): the local
// directory, made when missing (empty, with a message on row 24, when it cannot be made).
std::string workbook_dir();
// Opens a saved workbook with the desktop's opener, else says where it is
// ("Tersimpan : " + path on row 24).
void show_saved_workbook(const std::string& path);

// Erases the files of the work directory named base + anything + ext ("C:\tmplap\X01"
// and ".dbf": X011.DBF, X012.DBF, ...). Page tables of the base still open in a work
// area of the run are closed first.
void erase_report_files(std::string_view base, std::string_view ext);

// Waits until the page files of finished reports queued for erasing are gone; returns at
// once while a report writes pages (the eraser waits for it).
void wait_for_erased_pages();

// Held by a report while it lives: the page files of earlier reports are erased only
// while no report is writing its own, so that a build never waits on their erasing.
class PagesBeingWritten {
public:
    PagesBeingWritten();
    ~PagesBeingWritten();
    PagesBeingWritten(const PagesBeingWritten&) = delete;
    PagesBeingWritten& operator=(const PagesBeingWritten&) = delete;
};

// Erases a report's work files when it goes, whichever way the report ends: the files
// of the base and extension found in the directory, or, once the report has said which
// pages it wrote, those pages by name (no search of a directory of many files).
class ReportFiles {
public:
    ReportFiles(std::string base, std::string ext) : base_(std::move(base)), ext_(std::move(ext)) {}
    ~ReportFiles();
    ReportFiles(const ReportFiles&) = delete;
    ReportFiles& operator=(const ReportFiles&) = delete;
    // Pages 1 to n written as local_base + page + ext, spelled exactly so.
    void written(std::string local_base, int pages, std::string ext);
    // The files are gone already (erased by the output choice).
    void erased() { written({}, 0, {}); }

private:
    std::string base_, ext_;
    std::string local_base_, local_ext_;
    int pages_ = -1;  // not known: searched for
};

}  // namespace shell
