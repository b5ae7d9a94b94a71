-- The bank-statement tables as the giro entry uses them (columns it names, InnoDB).
CREATE TABLE t_bank (
  urutan INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  akun VARCHAR(10) NOT NULL DEFAULT '',
  tanggal DATE NULL,
  kredit DECIMAL(16,2) NOT NULL DEFAULT 0,
  descrip1 VARCHAR(60) NOT NULL DEFAULT '',
  bank VARCHAR(10) NOT NULL DEFAULT '',
  norek VARCHAR(20) NOT NULL DEFAULT '',
  nomor_gr VARCHAR(20) NULL,
  no_jurnal VARCHAR(20) NULL,
  tampungan CHAR(1) NOT NULL DEFAULT 'N',
  pakai CHAR(1) NOT NULL DEFAULT 'N',
  tanggal_pakai DATE NULL,
  no_jurnal_pakai VARCHAR(20) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
CREATE TABLE m_rekening (
  bank VARCHAR(10) NOT NULL,
  norek VARCHAR(20) NOT NULL,
  akun VARCHAR(10) NOT NULL,
  akun_tampungan VARCHAR(10) NOT NULL DEFAULT '',
  kode VARCHAR(4) NOT NULL DEFAULT '',
  PRIMARY KEY (bank, norek)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
