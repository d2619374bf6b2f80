# The tests the Windows build leaves out, each with the reason; everything else runs under Wine.
# make windows-test prints this list after the run.
set(_quorvel_not_under_wine
  tst_ldap_domain "needs a Samba AD DC of the build machine, and this build collects through PowerShell only"
  tst_ldap_domain_controllers "the LDAP collector (OpenLDAP, DNS look-ups) is not in this build"
  tst_ldap_security "reads the security findings from a Samba AD DC of the build machine over LDAP, and this build collects through PowerShell only"
  tst_ldap_silent_server "waits on the LDAP collector, which is not in this build"
  tst_directory_page "checks the Directory page's LDAP connection against a Samba AD DC of the build machine, and this build has no LDAP collector"
  tst_collection_scripts "runs the scripts under PowerShell 7 of the build machine"
  tst_job_under_pwsh "runs the whole job under PowerShell 7 of the build machine"
  tst_curl_mail_sender "this build mails through the e-mail script, not libcurl"
  tst_report_pdf "compares with the libharu backend and reads the PDF with poppler and qpdf (the Windows sample report is compared with the Linux one byte for byte instead)"
  tst_report_findings "reads every report back with poppler's pdftotext, a program of the build machine"
  tst_backend_pixels "compares with the libharu backend, which this build does not hold"
  tst_quorvel_report "mails to an aiosmtpd server of the build machine and runs quorvel-report under a POSIX ulimit (its exit statuses and messages run under Wine in tst_report_command_line)"
  tst_report_extras_cli "reads the reports back with poppler's pdftotext, a program of the build machine"
  tst_email_page "mails to an aiosmtpd server with a certificate made by openssl, programs of the build machine"
  tst_report_terminal "drives quorvel-report through a POSIX pseudo-terminal"
  tst_report_signals "sends POSIX signals (SIGTERM, SIGINT, SIGHUP) to a running quorvel-report"
  tst_security_cli "reads the reports back with poppler's pdftotext, a program of the build machine"
  tst_output_faults "mounts a full tmpfs and plants symbolic links on the build machine's file system"
  tst_package "builds and checks the Debian package (make windows-package builds and checks the installer)"
  ps1_syntax "runs Node.js of the build machine over the scripts, the same check as the Linux build's"
  formatting "a check of the source tree, the same as the Linux build's")

set(QUORVEL_NOT_UNDER_WINE)
set(_quorvel_listing "Tests not run under Wine:\n")
list(LENGTH _quorvel_not_under_wine _quorvel_count)
math(EXPR _quorvel_last "${_quorvel_count} - 1")
foreach(i RANGE 0 ${_quorvel_last} 2)
  math(EXPR j "${i} + 1")
  list(GET _quorvel_not_under_wine ${i} _quorvel_name)
  list(GET _quorvel_not_under_wine ${j} _quorvel_reason)
  list(APPEND QUORVEL_NOT_UNDER_WINE ${_quorvel_name})
  string(APPEND _quorvel_listing "  ${_quorvel_name}: ${_quorvel_reason}\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/tests-not-under-wine.txt "${_quorvel_listing}")
