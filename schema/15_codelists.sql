-- Code lists and small reference tables: generic code lists, banks, brokers, currencies,
-- executions, notices, account kinds, countries and institutional sectors. The back
-- office maintains them; the server only reads them.

-- Generic code lists: SSF names the list, SIF is the code. IDBNK is the bank register's
-- code for the same entry (document kinds, list OSD).
CREATE TABLE SIF (
  SSF VARCHAR(10) NOT NULL,
  SIF VARCHAR(1) NOT NULL,
  KRT VARCHAR(10),
  NZV VARCHAR(80),
  AKT VARCHAR(1),
  IDBNK VARCHAR(20),
  PRIMARY KEY (SSF, SIF)
);
CREATE INDEX SIF_IDBNK ON SIF (SSF, IDBNK);

-- Banks and credit-rating groups.
CREATE TABLE BNT (
  SfBnt SMALLINT NOT NULL PRIMARY KEY,
  Krt VARCHAR(3),
  Nzv VARCHAR(80),
  SfPmt VARCHAR(1),
  SfPvz VARCHAR(1),
  Akt VARCHAR(1)
);

-- Brokers.
CREATE TABLE BRK (
  SfBrk SMALLINT NOT NULL PRIMARY KEY,
  SfOsb INTEGER,
  SfOsbPsr INTEGER,
  SfOrg SMALLINT,
  Krt VARCHAR(3),
  Nzv VARCHAR(80),
  KrtBis VARCHAR(10),
  SfDel VARCHAR(1)
);

-- Currencies. DEC (decimals of amounts in the currency) is a keyword on some databases;
-- the dialect quotes it.
CREATE TABLE VLT (
  SFVLT VARCHAR(1) NOT NULL PRIMARY KEY,
  SFBIS VARCHAR(3),
  SFKDD VARCHAR(3),
  KRT VARCHAR(3),
  NZV VARCHAR(80),
  STV DOUBLE PRECISION,
  ST VARCHAR(5),
  AKT VARCHAR(1),
  IDBNK VARCHAR(20),
  KNVORDER DOUBLE PRECISION,
  DEC INTEGER
);
CREATE INDEX VLT_KRT ON VLT (KRT);

-- Executions (trades) of the back office's orders.
CREATE TABLE PSL (
  IdPsl INTEGER NOT NULL PRIMARY KEY,
  IdNrc INTEGER,
  Dan DATE,
  Cas TIME,
  Lot DOUBLE PRECISION,
  GlvTcj DOUBLE PRECISION,
  SfBrk SMALLINT
);
CREATE INDEX PSL_IDNRC ON PSL (IdNrc, Dan, Cas);

-- Notices shown to the branches.
CREATE TABLE OBVESTILA (
  SIF VARCHAR(20) NOT NULL PRIMARY KEY,
  NAZIV TEXT
);

-- Kinds of money account.
CREATE TABLE RCV (
  SfRcv VARCHAR(1) NOT NULL PRIMARY KEY,
  Krt VARCHAR(3),
  Nzv VARCHAR(80),
  St VARCHAR(2),
  SfKnt SMALLINT
);

-- Countries; SfDrzBnk is the bank register's code of the country. "S" is the home country.
CREATE TABLE DRZ (
  SfDrz VARCHAR(1) NOT NULL PRIMARY KEY,
  NZV VARCHAR(80),
  SfDrzBnk VARCHAR(10)
);
CREATE INDEX DRZ_SFDRZBNK ON DRZ (SfDrzBnk);

-- Institutional sectors.
CREATE TABLE Sektorizacija (
  Sektorizacija VARCHAR(20) NOT NULL PRIMARY KEY,
  NZV VARCHAR(20)
);
