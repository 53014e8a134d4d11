-- Contracts: the contracts with their positions, trading members and money accounts, and
-- the client categories.

-- Contracts; IdPog from the ID counter "IdPog". Limit (read only) is a keyword on some
-- databases; the dialect quotes it.
CREATE TABLE POG (
  IdPog INTEGER NOT NULL PRIMARY KEY,
  SfOsbPog INTEGER,
  SfOrg SMALLINT,
  SfOsb INTEGER,
  SfDjv VARCHAR(1),
  Krt VARCHAR(15),
  KrtBIS VARCHAR(10),
  KrtKDD VARCHAR(10),
  Nzv VARCHAR(80),
  DanPog DATE,
  PvzObr DOUBLE PRECISION,
  DltPft DOUBLE PRECISION,
  SfVltVrd VARCHAR(1),
  SfInxPrp VARCHAR(1),
  SfTrg SMALLINT,
  SfBrk SMALLINT,
  Gsl VARCHAR(10),
  PvzKpn DOUBLE PRECISION,
  DanZpr DATE,
  DanVrd DATE,
  SfRcn INTEGER,
  IdPoo INTEGER,
  StNrc INTEGER,
  PogPdp VARCHAR(1),
  DanPrp DATE,
  SfKrs VARCHAR(1),
  SfUpr SMALLINT,
  PtfVp VARCHAR(1),
  PtfGot VARCHAR(1),
  PogDmc VARCHAR(1),
  PogTT VARCHAR(1),
  SfKng VARCHAR(1),
  TxtNsl VARCHAR(254),
  SfPog VARCHAR(1),
  PorocanjeBPD VARCHAR(1),
  Txt VARCHAR(254),
  rbBrezAkontacije VARCHAR(20),
  UsrPog VARCHAR(20),
  SfOrgPog INTEGER,
  SfBnt INTEGER,
  SfBntTT INTEGER,
  SkpPog VARCHAR(1),
  Limit DOUBLE PRECISION,
  IdPogDepo INTEGER
);
-- A second contract with the same depository account is refused by this lookup.
CREATE INDEX POG_KRTKDD ON POG (KrtKDD);
CREATE INDEX POG_SFOSB ON POG (SfOsb, SfDjv);
-- Contracts of a kind on a market (members, depository contracts).
CREATE INDEX POG_SFDJV ON POG (SfDjv, SfTrg);

-- Positions (sub-accounts) of a contract; IdPos from the ID counter "IdPos". The index
-- serves the lookups by contract and kind (its prefix) and by contract, kind and security.
CREATE TABLE POS (
  IdPos INTEGER NOT NULL PRIMARY KEY,
  IdPog INTEGER,
  SfPos VARCHAR(1),
  Dan DATE,
  Krt VARCHAR(15),
  SfVp INTEGER
);
CREATE INDEX POS_IDPOG_SFPOS ON POS (IdPog, SfPos, SfVp);

-- Trading members of a contract over time.
CREATE TABLE POGBON (
  IdPogBon INTEGER NOT NULL PRIMARY KEY,
  IdPog INTEGER,
  SfType VARCHAR(20),
  SfBnt INTEGER,
  VeljaOD TIMESTAMP
);
CREATE INDEX POGBON_IDPOG ON POGBON (IdPog, SfType, VeljaOD);
CREATE SEQUENCE POGBON_IDPOGBON_SEQ START WITH 1 INCREMENT BY 1;

-- Money accounts; SfRcn from the ID counter "SfRcn". IBAN holds the first four characters
-- of the account number entered, Rcn the rest.
CREATE TABLE RCN (
  SfOsbBnk INTEGER,
  Mdl VARCHAR(2),
  Skl VARCHAR(40),
  Rcn VARCHAR(40),
  SfRcn INTEGER NOT NULL PRIMARY KEY,
  IdPog INTEGER,
  SfOsb INTEGER,
  SfOrg SMALLINT,
  SfRcv VARCHAR(1),
  OsbIme VARCHAR(40),
  SfVlt VARCHAR(1),
  SfKnt SMALLINT,
  IBAN VARCHAR(20),
  Akt VARCHAR(1)
);
CREATE INDEX RCN_IDPOG ON RCN (IdPog, Rcn);

-- Client categories, optionally per contract (IDPOG) and per CFI prefix (SFCFI); the key
-- comes from the sequence KATOSB_KATOSBID_SEQ.
CREATE TABLE KATOSB (
  KATOSBID INTEGER NOT NULL PRIMARY KEY,
  SFOSB INTEGER,
  IDPOG INTEGER,
  SFCFI VARCHAR(6),
  SFPRO VARCHAR(1),
  SFPRI VARCHAR(1),
  DANOD TIMESTAMP,
  DANDO TIMESTAMP
);
CREATE INDEX KATOSB_SFOSB ON KATOSB (SFOSB, IDPOG);
