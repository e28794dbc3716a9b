// Control unit of a small accumulator processor: 8-bit instructions {opcode[2:0],
// operand[4:0]} in a 32-word memory outside this module.
//   000 LDA a   acc <= mem[a]        100 JMP a   pc <= a
//   001 STA a   mem[a] <= acc        101 JZ a    if acc == 0: pc <= a
//   010 ADD a   acc <= acc + mem[a]  110 LDI k   acc <= k
//   011 SUB a   acc <= acc - mem[a]  111 HLT     stop until reset
// Asynchronous active-low reset. Controller: state (one-hot: FETCH, DECODE, MEM,
// EXECUTE, HALT), beside the program counter, the instruction register, the memory
// data register and the accumulator.
module cpu_ctrl
  (
   input        clk,
   input        rst_n,
   input  [7:0] mem_rdata,
   output [4:0] mem_addr,
   output [7:0] mem_wdata,
   output       mem_we,
   output       halted
   );

  localparam FETCH   = 5'b00001;
  localparam DECODE  = 5'b00010;
  localparam MEM     = 5'b00100;
  localparam EXECUTE = 5'b01000;
  localparam HALT    = 5'b10000;

  localparam OP_LDA = 3'b000, OP_STA = 3'b001, OP_ADD = 3'b010, OP_SUB = 3'b011;
  localparam OP_JMP = 3'b100, OP_JZ  = 3'b101, OP_LDI = 3'b110, OP_HLT = 3'b111;

  reg [4:0] state;
  reg [4:0] pc;
  reg [7:0] ir;
  reg [7:0] mdr;
  reg [7:0] acc;

  wire [2:0] opcode  = ir[7:5];
  wire [4:0] operand = ir[4:0];

  always @(posedge clk or negedge rst_n)
    if (!rst_n)
      begin
        state <= FETCH;
        pc    <= 0;
        ir    <= 0;
        mdr   <= 0;
        acc   <= 0;
      end
    else
      case (state)
        FETCH :
          begin
            ir    <= mem_rdata;
            pc    <= pc + 1;
            state <= DECODE;
          end

        DECODE :
          case (opcode)
            OP_LDA, OP_STA, OP_ADD, OP_SUB :
              state <= MEM;
            OP_JMP :
              begin
                pc    <= operand;
                state <= FETCH;
              end
            OP_JZ :
              begin
                if (acc == 0)
                  pc <= operand;
                state <= FETCH;
              end
            OP_LDI :
              begin
                acc   <= {3'b000, operand};
                state <= FETCH;
              end
            default :                      // OP_HLT
              state <= HALT;
          endcase

        MEM :
          if (opcode == OP_STA)
            state <= FETCH;                // the write happens in this cycle
          else
            begin
              mdr   <= mem_rdata;
              state <= EXECUTE;
            end

        EXECUTE :
          begin
            case (opcode)
              OP_ADD  : acc <= acc + mdr;
              OP_SUB  : acc <= acc - mdr;
              default : acc <= mdr;        // OP_LDA
            endcase
            state <= FETCH;
          end

        HALT :
          state <= HALT;

        default :
          state <= FETCH;
      endcase

  assign mem_addr  = (state == FETCH) ? pc : operand;
  assign mem_wdata = acc;
  assign mem_we    = (state == MEM) && (opcode == OP_STA);
  assign halted    = (state == HALT);

endmodule
